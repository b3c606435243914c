/*
 * Goes through the items one by one, asks the stored procedure for each standard price and
 * compares it with the last price kept in TAB_MONITORAMENTO_PRECO, writing the row when the two
 * differ. RunReferencePass refreshes the search transaction, runs one or both item queries through
 * a single ReferencePass and confirms at the end. That one object carries the codes already
 * written as new, and the row count, from the first query to the second.
 */
#include "reference_pass.h"

#include <memory>
#include <set>

#include "config/settings.h"
#include "data/database_module.h"
#include "data/fb_query.h"

namespace vigilato::bench {
namespace {

// A fuel with several active nozzles still gives one row, with whichever nozzle the server finds
// first, since nothing orders them; a fuel with none stays in the result with a null cod_bico.
constexpr const char* kSqlCombustiveis =
    "select ti.cod_barra, (select first 1 tb.cod_bico from tab_bico tb where (tb.cod_barra = ti.cod_barra) "
    "and (tb.ind_desativado = 'N')) as cod_bico from tab_item ti where ti.ind_combustivel = 'S'";
constexpr const char* kSqlItens =
    "select ti.cod_barra, ti.val_preco_a, ti.val_preco_b, ti.val_preco_c, ti.val_preco_d, ti.val_preco_e "
    "from tab_item ti";
constexpr const char* kSqlPrecoPadrao =
    "SELECT * FROM SP_OBTEM_PRECO_PADRAO(:CODCLIENTE, :CODBARRA, :CODBICO, :NOMHOST, :CODFORMAPAGTO, :DATA)";
constexpr const char* kSqlUltimoPreco =
    "select * from tab_monitoramento_preco tmp where tmp.cod_barra = :cod_barra and tmp.ind_app = 'AX'";
constexpr const char* kSqlInsere =
    "INSERT INTO TAB_MONITORAMENTO_PRECO (COD_BARRA, IND_APP, IND_NOTIFICADO, IND_ITEM_NOVO, "
    "VAL_ULTIMO_PRECO, DTA_ALTERACAO) VALUES (:COD_BARRA, :IND_APP, :IND_NOTIFICADO, :IND_ITEM_NOVO, "
    ":VAL_ULTIMO_PRECO, :DTA_ALTERACAO)";
constexpr const char* kSqlAtualiza =
    "UPDATE TAB_MONITORAMENTO_PRECO SET IND_NOTIFICADO = :IND_NOTIFICADO, IND_ITEM_NOVO = :IND_ITEM_NOVO, "
    "VAL_ULTIMO_PRECO = :VAL_ULTIMO_PRECO, DTA_ALTERACAO = :DTA_ALTERACAO WHERE (COD_BARRA = :COD_BARRA) "
    "AND (IND_APP = :IND_APP)";

class ReferencePass {
 public:
  ReferencePass(TDM& dm, const PriceLookupInputs& inputs) : dm_(dm), inputs_(inputs) {}

  void Examine(const char* sql, bool with_nozzle) {
    const std::unique_ptr<FbQuery> query = dm_.NewQuery();
    query->SetSql(sql);
    for (query->Open(); !query->Eof(); query->Next()) {
      // Only the fuel query has a cod_bico column, so the item query must not ask for it and
      // passes 0 instead.
      Check(query->FieldText("cod_barra"), with_nozzle ? query->FieldInt("cod_bico") : 0);
      ++examined_;
    }
  }

  int Examined() const { return examined_; }

 private:
  // With no row, a price of 5.79 is inserted as new ("S"); a row at 5.79 whose price is now 5.89
  // is updated as not new ("N"); a row holding zero is updated as new.
  void Check(const std::string& cod_barra, std::int32_t cod_bico) {
    const Money preco = StandardPrice(cod_barra, cod_bico);
    // A new fuel turns up again in the item query; without the inserted_ test, a different price
    // found there without the nozzle could replace the first one and clear its new-item mark.
    if (preco.IsZero() || inserted_.count(cod_barra) > 0) return;
    bool row_exists = false;
    const Money ultimo = LastPrice(cod_barra, row_exists);
    if (ultimo.IsZero()) {
      Write(row_exists ? kSqlAtualiza : kSqlInsere, cod_barra, preco, true);
      inserted_.insert(cod_barra);
    } else if (preco != ultimo) {
      Write(kSqlAtualiza, cod_barra, preco, false);
    }
  }

  Money StandardPrice(const std::string& cod_barra, std::int32_t cod_bico) {
    const std::unique_ptr<FbQuery> query = dm_.NewQuery();
    query->SetSql(kSqlPrecoPadrao);
    query->SetInt("CODCLIENTE", inputs_.cod_consumidor_padrao);
    // 0 stands for no nozzle and reaches the procedure as null, not as nozzle number 0.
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
    query->SetSql(kSqlUltimoPreco);
    query->SetText("cod_barra", cod_barra);
    query->Open();
    // A zero price alone cannot tell a missing row from a row holding zero; this flag lets Check
    // choose between insert and update.
    row_exists = !query->Eof();
    return row_exists ? query->FieldMoney("VAL_ULTIMO_PRECO") : Money{};
  }

  // The insert and the update use the same six parameter names, so one set of bindings serves
  // both; a parameter added to one statement must be added to the other.
  void Write(const char* sql, const std::string& cod_barra, Money preco, bool item_novo) {
    const std::unique_ptr<FbQuery> query = dm_.NewQueryAlteracao();
    query->SetSql(sql);
    query->SetText("COD_BARRA", cod_barra);
    query->SetText("IND_APP", "AX");
    query->SetText("IND_ITEM_NOVO", item_novo ? "S" : "N");
    query->SetMoney("VAL_ULTIMO_PRECO", preco);
    query->SetDate("DTA_ALTERACAO", LocalNow());
    query->SetText("IND_NOTIFICADO", "N");
    dm_.IniciaTransacaoAlteracao();
    query->ExecSQL();
    dm_.ConfirmaTransacao();
  }

  TDM& dm_;
  const PriceLookupInputs& inputs_;
  // Also holds items whose existing zero-priced row was updated, not just those inserted.
  std::set<std::string> inserted_;
  int examined_ = 0;
};

}  // namespace

int RunReferencePass(TDM& dm, const PriceLookupInputs& inputs, const std::string& tipo_envio) {
  dm.AtualizaTransacaoPesquisa();
  ReferencePass pass(dm, inputs);
  // With both kinds selected a fuel is counted twice: 3 fuels among 100 items give 103. A kind
  // that matches neither test runs no query and returns 0.
  if (tipo_envio == kTipoEnvioCombustivel || tipo_envio == kTipoEnvioCombustivelEItem) {
    pass.Examine(kSqlCombustiveis, true);
  }
  if (tipo_envio == kTipoEnvioItem || tipo_envio == kTipoEnvioCombustivelEItem)
    pass.Examine(kSqlItens, false);
  dm.ConfirmaTransacao();
  return pass.Examined();
}

}  // namespace vigilato::bench
