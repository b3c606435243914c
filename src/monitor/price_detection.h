// One detection pass: asks the station database for the standard price of every item the kind of
// sending selects, compares it with the last price recorded for the price service in
// TAB_MONITORAMENTO_PRECO, and records new items and changed prices there as pending.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "common/money.h"

namespace vigilato {

class FbQuery;
class TDM;

// The worker's values the standard-price look-up needs.
struct PriceLookupInputs {
  std::int32_t cod_consumidor_padrao = 0;
  std::int32_t cod_forma_pagto_padrao = 0;
  std::string nom_host_trabalho;
};

// The message of the error a pass raises when an item has no standard price.
std::string ZeroPriceMessage(const std::string& cod_barra);

class PriceDetectionPass {
 public:
  PriceDetectionPass(TDM& dm, PriceLookupInputs inputs);
  ~PriceDetectionPass();
  PriceDetectionPass(const PriceDetectionPass&) = delete;
  PriceDetectionPass& operator=(const PriceDetectionPass&) = delete;

  // Runs the pass for `tipo_envio` ("Combustivel", "Item", "Combustivel e Item" or "SubGrupos
  // Selecionados"; anything else examines nothing). An item without a standard price does not stop
  // the pass: the others are examined, the writes committed, and then the error of the first such item
  // is raised. Any other error ends the pass where it happens.
  void Run(const std::string& tipo_envio, const std::string& sub_grupos);

 private:
  struct LastPrice {
    bool row_exists = false;
    Money price;
  };

  void ExaminaCombustiveis(FbQuery& query);
  void ExaminaItens(FbQuery& query, const std::string& tipo_envio, const std::string& sub_grupos);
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
  // Barcodes this pass inserted: the pass reads a snapshot taken before its own writes, so without this
  // a fuel inserted by the fuel pass would look new again to the item pass.
  std::set<std::string> inseridos_;
  std::optional<std::string> primeiro_sem_preco_;
};

}  // namespace vigilato
