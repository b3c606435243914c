#include "monitor/price_detection.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "monitor/unpriced_items.h"
#include "platform/cp1252.h"
#include "platform/local_time.h"

namespace vigilato {
namespace {

constexpr const char* kSqlCombustiveis =
    "select ti.cod_barra, (select first 1 tb.cod_bico from tab_bico tb where (tb.cod_barra = ti.cod_barra) "
    "and (tb.ind_desativado = 'N')) as cod_bico from tab_item ti where ti.ind_combustivel = 'S'";
constexpr const char* kSqlItens =
    "select ti.cod_barra, ti.val_preco_a, ti.val_preco_b, ti.val_preco_c, ti.val_preco_d, ti.val_preco_e "
    "from tab_item ti";
// One statement per selection: for every row the server computes the standard price with
// SP_OBTEM_PRECO_PADRAO and reads the item's monitoring row, so a pass costs one round of fetches instead
// of two look-ups per row. What it reads is what the look-ups one by one would read, in the same
// snapshot: the procedure's first row (none, or a NULL price, gives NULL), and the first monitoring row
// of the price service (none gives NULL; a row without a price gives 0, so the two stay apart). The
// nozzle goes to the procedure as the look-up would bind it: a code above 0, else NULL.
constexpr const char* kSqlPrecosSelecaoInicio =
    "select s.cod_barra, (select first 1 p.PRECOPADRAO from "
    "SP_OBTEM_PRECO_PADRAO(:CODCLIENTE, s.cod_barra, ";
constexpr const char* kSqlPrecosSelecaoMeio =
    ", :NOMHOST, :CODFORMAPAGTO, :DATA) p) as PRECOPADRAO, (select first 1 coalesce(tmp.val_ultimo_preco, 0) "
    "from tab_monitoramento_preco tmp where tmp.cod_barra = s.cod_barra and tmp.ind_app = 'AX') as "
    "VAL_ULTIMO_PRECO from (";
constexpr const char* kSqlPrecosSelecaoFim = "\n) s";
constexpr const char* kBicoDoCombustivel = "case when s.cod_bico > 0 then s.cod_bico end";
constexpr const char* kSemBico = "null";
constexpr const char* kSqlInsere =
    "INSERT INTO TAB_MONITORAMENTO_PRECO (COD_BARRA, IND_APP, IND_NOTIFICADO, IND_ITEM_NOVO, "
    "VAL_ULTIMO_PRECO, DTA_ALTERACAO) VALUES (:COD_BARRA, :IND_APP, :IND_NOTIFICADO, :IND_ITEM_NOVO, "
    ":VAL_ULTIMO_PRECO, :DTA_ALTERACAO);";
constexpr const char* kSqlAtualiza =
    "UPDATE TAB_MONITORAMENTO_PRECO SET IND_NOTIFICADO = :IND_NOTIFICADO, IND_ITEM_NOVO = :IND_ITEM_NOVO, "
    "VAL_ULTIMO_PRECO = :VAL_ULTIMO_PRECO, DTA_ALTERACAO = :DTA_ALTERACAO WHERE (COD_BARRA = :COD_BARRA) "
    "AND (IND_APP = :IND_APP)";

// The selection's statement with each row's standard price and last recorded price beside it.
std::string ComPrecos(const std::string& selecao, const char* bico) {
  return std::string(kSqlPrecosSelecaoInicio) + bico + kSqlPrecosSelecaoMeio + selecao + kSqlPrecosSelecaoFim;
}

std::string NomeParametroSubGrupo(std::size_t index) { return "SUBGRUPO_" + std::to_string(index); }

// The longest text a parameter may be declared to hold.
constexpr std::size_t kMaxVarcharBytes = 32765;

// The subgroup filter: one comparison per piece of the list, each name bound as a parameter so that no
// name can change the statement. Pieces are neither trimmed nor dropped when empty. A parameter compared
// with a column takes the column's length, and a longer name (a typing slip in the settings) would then
// fail the whole pass on every cycle; declared as long as the longest name, it simply matches nothing.
std::string FiltroSubGrupos(const std::vector<std::string>& subgrupos) {
  std::size_t longest = 1;
  for (const std::string& nome : subgrupos) longest = std::max(longest, Utf8ToCp1252(nome).size());
  const std::string tipo = "varchar(" + std::to_string(std::min(longest, kMaxVarcharBytes)) + ")";
  std::string filtro = "\nwhere ";
  for (std::size_t i = 0; i < subgrupos.size(); ++i) {
    if (i > 0) filtro += "\nor ";
    filtro += "\nDES_SUBGRUPO_ITEM = cast(:" + NomeParametroSubGrupo(i) + " as " + tipo + ") ";
  }
  return filtro;
}

}  // namespace

std::string ZeroPriceMessage(const std::string& cod_barra) {
  return "Preço padrão atual do item: " + cod_barra + "é igual a zero";
}

PriceDetectionPass::PriceDetectionPass(TDM& dm, PriceLookupInputs inputs, UnpricedItems& unpriced)
    : dm_(dm), inputs_(std::move(inputs)), unpriced_(unpriced) {}

PriceDetectionPass::~PriceDetectionPass() = default;

DetectionOutcome PriceDetectionPass::Run(std::optional<SendingKind> kind, const std::string& sub_grupos) {
  dm_.AtualizaTransacaoPesquisa();  // a fresh snapshot for this pass
  insere_ = dm_.NewQueryAlteracao();
  insere_->SetSql(kSqlInsere);
  atualiza_ = dm_.NewQueryAlteracao();
  atualiza_->SetSql(kSqlAtualiza);

  const std::unique_ptr<FbQuery> query = dm_.NewQuery();
  if (IncludesFuels(kind)) ExaminaCombustiveis(*query);
  if (IncludesItems(kind)) ExaminaItens(*query, kind, sub_grupos);
  dm_.ConfirmaTransacao();
  outcome_.items_examined = examinados_.size();
  return std::move(outcome_);
}

void PriceDetectionPass::ExaminaCombustiveis(FbQuery& query) {
  query.SetSql(ComPrecos(kSqlCombustiveis, kBicoDoCombustivel));
  ExaminaSelecao(query);
}

void PriceDetectionPass::ExaminaItens(FbQuery& query, std::optional<SendingKind> kind,
                                      const std::string& sub_grupos) {
  query.Close();
  std::string sql = kSqlItens;
  std::vector<std::string> subgrupos;
  if (kind == SendingKind::kSubGruposSelecionados && !TrimSpaces(sub_grupos).empty()) {
    subgrupos = SeparaTexto(JoinLinesWithSemicolons(sub_grupos), ";");
    sql += FiltroSubGrupos(subgrupos);
  }
  query.SetSql(ComPrecos(sql, kSemBico));
  for (std::size_t i = 0; i < subgrupos.size(); ++i) query.SetText(NomeParametroSubGrupo(i), subgrupos[i]);
  ExaminaSelecao(query);
}

void PriceDetectionPass::ExaminaSelecao(FbQuery& query) {
  query.SetInt("CODCLIENTE", inputs_.cod_consumidor_padrao);
  query.SetText("NOMHOST", inputs_.nom_host_trabalho);
  query.SetInt("CODFORMAPAGTO", inputs_.cod_forma_pagto_padrao);
  query.SetDate("DATA", LocalNow());
  for (query.Open(); !query.Eof(); query.Next()) {
    LastPrice ultimo;
    ultimo.row_exists = !query.FieldIsNull("VAL_ULTIMO_PRECO");
    ultimo.price = query.FieldMoney("VAL_ULTIMO_PRECO");
    VerificaPreco(query.FieldText("cod_barra"), query.FieldMoney("PRECOPADRAO"), ultimo);
  }
}

void PriceDetectionPass::VerificaPreco(const std::string& cod_barra, Money preco, const LastPrice& ultimo) {
  if (!examinados_.insert(cod_barra).second) return;  // a fuel, examined at its nozzle
  // Many shop items have no price; they must not keep the items after them from being examined.
  if (unpriced_.Observe(cod_barra, !preco.IsZero())) outcome_.newly_unpriced.push_back(cod_barra);
  if (preco.IsZero()) return;
  if (ultimo.price.IsZero()) {
    // A row holding 0 or NULL counts as no row, but inserting beside it would break the table's key.
    GravaMonitoramento(ultimo.row_exists ? *atualiza_ : *insere_, cod_barra, preco, true);
  } else if (preco != ultimo.price) {
    GravaMonitoramento(*atualiza_, cod_barra, preco, false);
  }
}

void PriceDetectionPass::GravaMonitoramento(FbQuery& statement, const std::string& cod_barra, Money preco,
                                            bool item_novo) {
  statement.SetText("COD_BARRA", cod_barra);
  statement.SetText("IND_APP", "AX");
  statement.SetText("IND_ITEM_NOVO", item_novo ? "S" : "N");
  statement.SetMoney("VAL_ULTIMO_PRECO", preco);
  statement.SetDate("DTA_ALTERACAO", LocalNow());
  statement.SetText("IND_NOTIFICADO", "N");
  dm_.IniciaTransacaoAlteracao();
  statement.ExecSQL();
  dm_.ConfirmaTransacao();
  ++outcome_.rows_written;
}

}  // namespace vigilato
