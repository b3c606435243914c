// The detection pass as it reads when every row is looked up on its own: one call of the standard-price
// procedure and one read of the monitoring row per examined row, each through its own statement. The
// tests hold the program's pass, which asks for both in one statement per selection, to what this gives,
// and the benchmark measures it beside that pass.
// It keeps the program's rules: an item without a price is skipped and listed when it has just lost its
// price; a row without a price is rewritten as a new item; a barcode examined earlier in the pass (a fuel,
// at its nozzle) is skipped.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/text.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "monitor/price_detection.h"
#include "monitor/unpriced_items.h"

namespace vigilato::testing {

class RowByRowPass {
 public:
  RowByRowPass(TDM& dm, PriceLookupInputs inputs, UnpricedItems& unpriced)
      : dm_(dm), inputs_(std::move(inputs)), unpriced_(unpriced) {}

  DetectionOutcome Run(const std::string& tipo_envio, const std::string& sub_grupos) {
    examined_ = 0;
    dm_.AtualizaTransacaoPesquisa();
    const std::unique_ptr<FbQuery> query = dm_.NewQuery();
    if (tipo_envio == kTipoEnvioCombustivel || tipo_envio == kTipoEnvioCombustivelEItem) {
      query->SetSql(
          "select ti.cod_barra, (select first 1 tb.cod_bico from tab_bico tb where (tb.cod_barra = "
          "ti.cod_barra) and (tb.ind_desativado = 'N')) as cod_bico from tab_item ti where "
          "ti.ind_combustivel = 'S'");
      for (query->Open(); !query->Eof(); query->Next()) {
        Check(query->FieldText("cod_barra"), query->FieldInt("cod_bico"));
      }
    }
    if (tipo_envio == kTipoEnvioItem || tipo_envio == kTipoEnvioCombustivelEItem ||
        tipo_envio == kTipoEnvioSubGrupos) {
      query->Close();
      std::string sql = "select ti.cod_barra from tab_item ti";
      std::vector<std::string> names;
      if (tipo_envio == kTipoEnvioSubGrupos && !TrimSpaces(sub_grupos).empty()) {
        names = SeparaTexto(sub_grupos, ";");
        for (std::size_t i = 0; i < names.size(); ++i) {
          sql += (i == 0 ? " where " : " or ");
          sql += "des_subgrupo_item = :g" + std::to_string(i);
        }
      }
      query->SetSql(sql);
      for (std::size_t i = 0; i < names.size(); ++i) query->SetText("g" + std::to_string(i), names[i]);
      for (query->Open(); !query->Eof(); query->Next()) Check(query->FieldText("cod_barra"), 0);
    }
    dm_.ConfirmaTransacao();
    outcome_.items_examined = seen_.size();
    return std::move(outcome_);
  }

  // Rows the last Run's selections gave, those without a price and the skipped ones included.
  int Examined() const { return examined_; }

 private:
  void Check(const std::string& cod_barra, std::int32_t cod_bico) {
    ++examined_;
    if (!seen_.insert(cod_barra).second) return;
    const Money preco = StandardPrice(cod_barra, cod_bico);
    if (unpriced_.Observe(cod_barra, !preco.IsZero())) outcome_.newly_unpriced.push_back(cod_barra);
    if (preco.IsZero()) return;
    bool row_exists = false;
    const Money ultimo = LastPrice(cod_barra, row_exists);
    if (ultimo.IsZero()) {
      Write(row_exists, cod_barra, preco, true);
    } else if (preco != ultimo) {
      Write(true, cod_barra, preco, false);
    }
  }

  Money StandardPrice(const std::string& cod_barra, std::int32_t cod_bico) {
    const std::unique_ptr<FbQuery> query = dm_.NewQuery();
    query->SetSql(
        "SELECT * FROM SP_OBTEM_PRECO_PADRAO(:CODCLIENTE, :CODBARRA, :CODBICO, :NOMHOST, :CODFORMAPAGTO, "
        ":DATA)");
    query->SetInt("CODCLIENTE", inputs_.cod_consumidor_padrao);
    if (cod_bico > 0) {
      query->SetInt("CODBICO", cod_bico);
    } else {
      query->SetNull("CODBICO");
    }
    query->SetInt("CODFORMAPAGTO", inputs_.cod_forma_pagto_padrao);
    query->SetText("CODBARRA", cod_barra);
    query->SetText("NOMHOST", inputs_.nom_host_trabalho);
    query->SetDate("DATA", LocalNow());
    query->Open();
    return query->Eof() ? Money{} : query->FieldMoney("PRECOPADRAO");
  }

  Money LastPrice(const std::string& cod_barra, bool& row_exists) {
    const std::unique_ptr<FbQuery> query = dm_.NewQuery();
    query->SetSql(
        "select * from tab_monitoramento_preco tmp where tmp.cod_barra = :cod_barra and tmp.ind_app = 'AX'");
    query->SetText("cod_barra", cod_barra);
    query->Open();
    row_exists = !query->Eof();
    return row_exists ? query->FieldMoney("VAL_ULTIMO_PRECO") : Money{};
  }

  void Write(bool update, const std::string& cod_barra, Money preco, bool item_novo) {
    const std::unique_ptr<FbQuery> query = dm_.NewQueryAlteracao();
    query->SetSql(
        update ? "UPDATE TAB_MONITORAMENTO_PRECO SET IND_NOTIFICADO = :IND_NOTIFICADO, IND_ITEM_NOVO = "
                 ":IND_ITEM_NOVO, VAL_ULTIMO_PRECO = :VAL_ULTIMO_PRECO, DTA_ALTERACAO = "
                 ":DTA_ALTERACAO WHERE (COD_BARRA = :COD_BARRA) AND (IND_APP = :IND_APP)"
               : "INSERT INTO TAB_MONITORAMENTO_PRECO (COD_BARRA, IND_APP, IND_NOTIFICADO, "
                 "IND_ITEM_NOVO, VAL_ULTIMO_PRECO, DTA_ALTERACAO) VALUES (:COD_BARRA, :IND_APP, "
                 ":IND_NOTIFICADO, :IND_ITEM_NOVO, :VAL_ULTIMO_PRECO, :DTA_ALTERACAO)");
    query->SetText("COD_BARRA", cod_barra);
    query->SetText("IND_APP", "AX");
    query->SetText("IND_NOTIFICADO", "N");
    query->SetText("IND_ITEM_NOVO", item_novo ? "S" : "N");
    query->SetMoney("VAL_ULTIMO_PRECO", preco);
    query->SetDate("DTA_ALTERACAO", LocalNow());
    dm_.IniciaTransacaoAlteracao();
    query->ExecSQL();
    dm_.ConfirmaTransacao();
    ++outcome_.rows_written;
  }

  TDM& dm_;
  PriceLookupInputs inputs_;
  UnpricedItems& unpriced_;
  std::set<std::string> seen_;
  DetectionOutcome outcome_;
  int examined_ = 0;
};

}  // namespace vigilato::testing
