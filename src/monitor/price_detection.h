// One detection pass: asks the station database for the standard price of every item the kind of
// sending selects, compares it with the last price recorded for the price service in
// TAB_MONITORAMENTO_PRECO, and records new items and changed prices there as pending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/money.h"
#include "config/sending_kind.h"

namespace vigilato {

class FbQuery;
class TDM;

// The worker's values the standard-price look-up needs.
struct PriceLookupInputs {
  std::int32_t cod_consumidor_padrao = 0;
  std::int32_t cod_forma_pagto_padrao = 0;
  std::string nom_host_trabalho;
};

// The message that reports an item without a standard price.
std::string ZeroPriceMessage(const std::string& cod_barra);

// What a pass did.
struct DetectionOutcome {
  std::size_t rows_written = 0;    // new items and changed prices recorded
  std::size_t items_examined = 0;  // each item once, a fuel at its nozzle
  // Items that have just become unpriced, in the order the pass met them; each is to be reported once.
  std::vector<std::string> newly_unpriced;
};

class UnpricedItems;

class PriceDetectionPass {
 public:
  // `unpriced` carries what earlier passes found without a price; the pass updates it.
  PriceDetectionPass(TDM& dm, PriceLookupInputs inputs, UnpricedItems& unpriced);
  ~PriceDetectionPass();
  PriceDetectionPass(const PriceDetectionPass&) = delete;
  PriceDetectionPass& operator=(const PriceDetectionPass&) = delete;

  // Runs the pass for the kind of sending (none: examines nothing). An item without a standard price is
  // skipped and listed in the outcome when it has just lost its price; it is not an error. Any error ends the
  // pass where it happens.
  DetectionOutcome Run(std::optional<SendingKind> kind, const std::string& sub_grupos);

 private:
  struct LastPrice {
    bool row_exists = false;
    Money price;
  };

  void ExaminaCombustiveis(FbQuery& query);
  void ExaminaItens(FbQuery& query, std::optional<SendingKind> kind, const std::string& sub_grupos);
  // Opens the selection, which carries each row's standard price and last recorded price, and checks
  // every row.
  void ExaminaSelecao(FbQuery& query);
  void VerificaPreco(const std::string& cod_barra, Money preco, const LastPrice& ultimo);
  void GravaMonitoramento(FbQuery& statement, const std::string& cod_barra, Money preco, bool item_novo);

  TDM& dm_;
  PriceLookupInputs inputs_;
  // Prepared once per pass and reused for every write.
  std::unique_ptr<FbQuery> insere_;
  std::unique_ptr<FbQuery> atualiza_;
  UnpricedItems& unpriced_;
  // Barcodes this pass examined. Under "Combustivel e Item" the item pass skips the fuels, so a fuel's
  // price is always the one at its nozzle: the procedure may price a fuel differently without a
  // nozzle, and taking both would rewrite the row with alternating prices on every pass. (The pass's
  // snapshot also predates its own writes, so a fuel the fuel pass inserted would look new again.)
  std::set<std::string> examinados_;
  DetectionOutcome outcome_;
};

}  // namespace vigilato
