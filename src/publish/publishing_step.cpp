#include "publish/publishing_step.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <vector>

#include "common/money.h"
#include "common/text.h"
#include "config/settings.h"
#include "data/database_error.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "data/station_parameters.h"
#include "publish/abastix_client.h"
#include "publish/modalidade_produto.h"

namespace vigilato {
namespace {

constexpr std::size_t kLinhasPorLote = 10;  // "first 10" of both selections

// Both selections take only this service's rows: another application's pending rows would otherwise
// be sent here and, never marked, hold places of every batch for good.
//
// The fuel selection walks the nozzles and looks each one's monitoring row up by its key, rather than
// walking the pending rows and looking for a nozzle beside each: a station has a few dozen nozzles but
// may hold thousands of pending shop items (a first pass, a price table changed at once), and those would
// be walked again by every run until the backlog is gone. The outer join keeps the nozzles as the driving
// table whatever the optimizer thinks of an index on IND_NOTIFICADO; the condition on the monitoring row
// rejects the rows it adds, so the join takes the same rows as an inner one. The first nozzle of the
// item is the one its own look-up by barcode returns first, as before, so each item comes once with that
// nozzle's tank.
constexpr const char* kSqlCombustiveisPendentes =
    "select first 10 a.cod_barra, a.val_ultimo_preco, b.des_item, d.des_produto, b.cod_ncm, "
    "a.ind_item_novo from tab_bico c left join tab_monitoramento_preco a on (a.cod_barra = c.cod_barra "
    "and a.ind_app = 'AX') inner join tab_item b on (b.cod_barra = a.cod_barra) left join tab_tanque d on "
    "(d.cod_tanque = c.cod_tanque) where a.ind_notificado = 'N' and c.cod_bico = (select first 1 cod_bico "
    "from tab_bico f where f.cod_barra = a.cod_barra)";
constexpr const char* kSqlItensPendentes =
    "select first 10 a.cod_barra, a.val_ultimo_preco, b.des_item, '' as des_produto, b.cod_ncm, "
    "a.ind_item_novo from tab_monitoramento_preco a inner join tab_item b on (a.cod_barra = b.cod_barra) "
    "where a.ind_notificado = 'N' and a.ind_app = 'AX'";
constexpr const char* kSqlContaPendentes =
    "select count(*) as pendentes from tab_monitoramento_preco a where a.ind_notificado = 'N' and "
    "a.ind_app = 'AX'";
// A row is marked only while it still holds the value sent and is still pending: the detection pass
// of the same cycle may have written a newer price after the selection's snapshot, and that one has not
// been sent yet. The price column is a double in dialect 1, hence the comparison within half a
// ten-thousandth.
constexpr const char* kSqlMarcaNotificado =
    "update tab_monitoramento_preco set IND_NOTIFICADO = 'S' where (cod_barra = :cod_barra) and "
    "(IND_APP = 'AX') and (IND_NOTIFICADO = 'N') and "
    "(abs(coalesce(VAL_ULTIMO_PRECO, 0) - :val_enviado) < 0.00005)";

// The three host parameters that say where and how the request goes, in one statement rather than one
// statement each: the same rows, the same values as read one by one, a third of the round trips.
const std::string& SqlParametrosEnvio() {
  static const std::string sql =
      "select a.cod_parametro, a.val_parametro from tab_parametro_host a where a.cod_parametro in (" +
      std::to_string(parametro::kUrlRequisicao) + ", " + std::to_string(parametro::kUrlOutroApp) + ", " +
      std::to_string(parametro::kTipoCustomizacao) + ") and a.nom_host = :nom_host";
  return sql;
}

struct ParametrosEnvio {
  std::string url_requisicao;
  std::string url_outro_app;
  std::string tipo_customizacao;
};

// A parameter without a row reads as empty text; should a code have two rows, the first one counts, as
// it does for a read of that code alone.
ParametrosEnvio LeParametrosEnvio(TDM& dm, const std::string& nom_host) {
  ParametrosEnvio parametros;
  std::set<int> lidos;
  const std::unique_ptr<FbQuery> query = dm.NewQuery();
  query->SetSql(SqlParametrosEnvio());
  query->SetText("nom_host", nom_host);
  for (query->Open(); !query->Eof(); query->Next()) {
    const int codigo = query->FieldInt("cod_parametro");
    if (!lidos.insert(codigo).second) continue;
    std::string valor = query->FieldText("val_parametro");
    if (codigo == parametro::kUrlRequisicao) parametros.url_requisicao = std::move(valor);
    if (codigo == parametro::kUrlOutroApp) parametros.url_outro_app = std::move(valor);
    if (codigo == parametro::kTipoCustomizacao) parametros.tipo_customizacao = std::move(valor);
  }
  return parametros;
}

struct PendingRow {
  std::string cod_barra;  // as read, untrimmed: it identifies the row
  Money valor;
  std::string des_item;
  std::string des_produto;
  std::string cod_ncm;
};

std::vector<PendingRow> ReadSelection(FbQuery& query, const char* sql) {
  query.Close();
  query.SetSql(sql);
  std::vector<PendingRow> rows;
  for (query.Open(); !query.Eof(); query.Next()) {
    rows.push_back({query.FieldText("cod_barra"), query.FieldMoney("val_ultimo_preco"),
                    query.FieldText("des_item"), query.FieldText("des_produto"), query.FieldText("cod_ncm")});
  }
  return rows;
}

// How many rows of this service wait: a selection that was not cut at ten holds them all, so only a full
// one costs a count (one indexed query).
std::size_t ContaPendentes(FbQuery& query, std::size_t selecionadas) {
  if (selecionadas < kLinhasPorLote) return selecionadas;
  query.Close();
  query.SetSql(kSqlContaPendentes);
  query.Open();
  return static_cast<std::size_t>(query.FieldInt("pendentes"));
}

void AppendEntries(const std::vector<PendingRow>& rows, TListaProdutoRequest& lista) {
  for (const PendingRow& row : rows) {
    TListaProduto& entry = lista.New();
    entry.SetidentificadorExternoProduto(TrimBlanksAndControls(row.cod_barra));
    entry.SetcodigoBarras(TrimBlanksAndControls(row.cod_barra));
    entry.SetdescricaoProduto(row.des_item);
    entry.SetmodalidadeProduto(ObtemModalidadeProduto(row.des_item, row.des_produto));
    entry.Setncm(row.cod_ncm);
    entry.Setvalor(row.valor);
    entry.Setstatus("ATIVO");
  }
}

// Keeps the marks made before a failed one. On a connection the server has ended nothing can be
// committed (and a commit may never be answered), so the rows of the request all stay pending and go
// out again, as they do when this commit fails: the service gets a price twice, none is lost.
void ConfirmaMarcadosAntesDaFalha(TDM& dm, const std::exception_ptr& failure) noexcept {
  try {
    std::rethrow_exception(failure);
  } catch (const DatabaseError& error) {
    if (error.ConnectionLost()) return;
  } catch (...) {
  }
  try {
    dm.ConfirmaTransacao();
  } catch (...) {
    // The marking's own error is the one reported.
  }
}

// The rows of one request are marked in one write transaction, committed once: at a station whose
// database writes synchronously every commit waits for the disk. A statement that fails undoes only its
// own row, so what was marked before it is committed before the error goes on: those rows stay marked,
// the failing row and the ones after it stay pending and go out again, as if each mark had been
// committed on its own.
void MarcaNotificados(TDM& dm, const std::vector<PendingRow>& rows) {
  if (rows.empty()) return;
  const std::unique_ptr<FbQuery> update = dm.NewQueryAlteracao();
  update->SetSql(kSqlMarcaNotificado);
  dm.IniciaTransacaoAlteracao();
  try {
    for (const PendingRow& row : rows) {
      update->SetText("cod_barra", row.cod_barra);
      update->SetMoney("val_enviado", row.valor);
      update->ExecSQL();
    }
  } catch (...) {
    ConfirmaMarcadosAntesDaFalha(dm, std::current_exception());
    throw;
  }
  dm.ConfirmaTransacao();
}

}  // namespace

void PublicaAlteracoesPendentes(TDM& dm, const PublishingInputs& inputs, PublishingOutcome& outcome) {
  const ParametrosEnvio parametros = LeParametrosEnvio(dm, inputs.nom_host_trabalho);
  TAbastix client(parametros.url_requisicao, parametros.url_outro_app, parametros.tipo_customizacao);
  client.SettokenIntegracao(inputs.token_integracao);
  client.SetcodigoEmpresa(inputs.codigo_empresa);
  client.SetHttpTransferSettings(inputs.http);
  outcome.service_address = client.BaseAddress();
  TListaProdutoRequest& lista = client.ListaProdutoRequest();

  const std::unique_ptr<FbQuery> query = dm.NewQuery();
  // Only the rows of the item selection are marked: a fuel row reached only through the fuel selection
  // stays pending until the item selection takes it.
  const std::vector<PendingRow> item_rows = ReadSelection(*query, kSqlItensPendentes);
  outcome.pending_rows = ContaPendentes(*query, item_rows.size());
  std::vector<PendingRow> fuel_rows;
  // The fuel selection's rows are among the pending rows the item selection looks at, in the same
  // snapshot: when that one finds none, there is no nozzle to walk for. Its entries still go first.
  if (IncludesFuels(inputs.sending_kind) && !item_rows.empty())
    fuel_rows = ReadSelection(*query, kSqlCombustiveisPendentes);
  query->Close();
  AppendEntries(fuel_rows, lista);
  AppendEntries(item_rows, lista);

  if (lista.Count() == 0) return;
  if (!client.EnviarRequestListaProduto()) return;
  MarcaNotificados(dm, item_rows);
  outcome.rows_accepted = item_rows.size();
  outcome.batch_full = item_rows.size() == kLinhasPorLote;
  outcome.products_accepted = lista.Count();
  *outcome.pending_rows -= std::min(*outcome.pending_rows, item_rows.size());
}

PublishingOutcome PublicaAlteracoesPendentes(TDM& dm, const PublishingInputs& inputs) {
  PublishingOutcome outcome;
  PublicaAlteracoesPendentes(dm, inputs, outcome);
  return outcome;
}

}  // namespace vigilato
