// The publishing step: sends a batch of pending rows of TAB_MONITORAMENTO_PRECO to the price service in
// one product list and marks them as notified when the service took them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "config/sending_kind.h"
#include "publish/http_transfer.h"

namespace vigilato {

class TDM;

// The worker's values the step needs.
struct PublishingInputs {
  std::optional<SendingKind> sending_kind;
  std::string nom_host_trabalho;
  std::string token_integracao;
  std::string codigo_empresa;
  // How the request is carried: the program's time-outs unless a test or the soak run shortens them.
  HttpTransferSettings http;
};

// What a run did. Filled as the run goes, so a run that raised still tells what it had learnt.
struct PublishingOutcome {
  std::size_t rows_accepted = 0;  // rows of the item selection the service took
  // The item selection was full and the service took it: more rows may be waiting behind it.
  bool batch_full = false;
  // Where the run sends (the base address); empty until the host parameters are read.
  std::string service_address;
  // Products in the request the service accepted; 0 when none was sent or it was refused.
  std::size_t products_accepted = 0;
  // Rows of this service still pending after the run, once known: before the request, the rows waiting;
  // after the service took them, what remains.
  std::optional<std::size_t> pending_rows;
};

// One run: up to ten pending fuel rows (for the kinds of sending that include fuels) and up to ten
// pending rows of any item, of this service's application only, in one request. On success every row
// of the item selection that still holds the value sent and is still pending is marked as notified;
// a row changed meanwhile stays pending and goes out in a later run. Every failure raises; nothing is
// marked then.
// `outcome` is filled as the run goes (see PublishingOutcome).
void PublicaAlteracoesPendentes(TDM& dm, const PublishingInputs& inputs, PublishingOutcome& outcome);
PublishingOutcome PublicaAlteracoesPendentes(TDM& dm, const PublishingInputs& inputs);

}  // namespace vigilato
