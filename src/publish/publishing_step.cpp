#include "publish/publishing_step.h"

#include <memory>
#include <vector>

#include "common/money.h"
#include "common/text.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "publish/abastix_client.h"
#include "publish/modalidade_produto.h"

namespace vigilato {
namespace {

constexpr int kParametroUrlRequisicao = 20007;
constexpr int kParametroUrlOutroApp = 20008;
constexpr int kParametroTipoCustomizacao = 20011;

// Both selections take only this service's rows: another application's pending rows would otherwise
// be sent here and, never marked, hold places of every batch for good.
constexpr const char* kSqlCombustiveisPendentes =
    "select first 10 a.cod_barra, a.val_ultimo_preco, b.des_item, d.des_produto, b.cod_ncm, "
    "a.ind_item_novo from tab_monitoramento_preco a inner join tab_item b on (a.cod_barra = b.cod_barra) "
    "inner join tab_bico c on (c.cod_bico = (select first 1 cod_bico from tab_bico f where f.cod_barra = "
    "b.cod_barra)) left join tab_tanque d on (d.cod_tanque = c.cod_tanque) where a.ind_notificado = 'N' "
    "and a.ind_app = 'AX'";
constexpr const char* kSqlItensPendentes =
    "select first 10 a.cod_barra, a.val_ultimo_preco, b.des_item, '' as des_produto, b.cod_ncm, "
    "a.ind_item_novo from tab_monitoramento_preco a inner join tab_item b on (a.cod_barra = b.cod_barra) "
    "where a.ind_notificado = 'N' and a.ind_app = 'AX'";
// A row is marked only while it still holds the value sent and is still pending: the detection pass
// of the same cycle may have written a newer price after the selection's snapshot, and that one has not
// been sent yet. The price column is a double in dialect 1, hence the comparison within half a
// ten-thousandth.
constexpr const char* kSqlMarcaNotificado =
    "update tab_monitoramento_preco set IND_NOTIFICADO = 'S' where (cod_barra = :cod_barra) and "
    "(IND_APP = 'AX') and (IND_NOTIFICADO = 'N') and "
    "(abs(coalesce(VAL_ULTIMO_PRECO, 0) - :val_enviado) < 0.00005)";

struct RowSent {
  std::string cod_barra;  // as read, untrimmed: it identifies the row
  Money valor;
};

RowSent AppendEntry(const FbQuery& query, TListaProdutoRequest& lista) {
  RowSent row{query.FieldText("cod_barra"), query.FieldMoney("val_ultimo_preco")};
  const std::string des_item = query.FieldText("des_item");
  TListaProduto& entry = lista.New();
  entry.SetidentificadorExternoProduto(TrimBlanksAndControls(row.cod_barra));
  entry.SetcodigoBarras(TrimBlanksAndControls(row.cod_barra));
  entry.SetdescricaoProduto(des_item);
  entry.SetmodalidadeProduto(ObtemModalidadeProduto(des_item, query.FieldText("des_produto")));
  entry.Setncm(query.FieldText("cod_ncm"));
  entry.Setvalor(row.valor);
  entry.Setstatus("ATIVO");
  return row;
}

std::vector<RowSent> AppendSelection(FbQuery& query, const char* sql, TListaProdutoRequest& lista) {
  query.Close();
  query.SetSql(sql);
  query.Open();
  std::vector<RowSent> rows;
  for (; !query.Eof(); query.Next()) rows.push_back(AppendEntry(query, lista));
  return rows;
}

void MarcaNotificados(TDM& dm, const std::vector<RowSent>& rows) {
  const std::unique_ptr<FbQuery> update = dm.NewQueryAlteracao();
  update->SetSql(kSqlMarcaNotificado);
  for (const RowSent& row : rows) {
    dm.IniciaTransacaoAlteracao();
    update->SetText("cod_barra", row.cod_barra);
    update->SetMoney("val_enviado", row.valor);
    update->ExecSQL();
    dm.ConfirmaTransacao();
  }
}

}  // namespace

void PublicaAlteracoesPendentes(TDM& dm, const PublishingInputs& inputs) {
  const std::string tipo_customizacao =
      dm.ObtemValorParametroHost(kParametroTipoCustomizacao, inputs.nom_host_trabalho);
  const std::string url_outro_app =
      dm.ObtemValorParametroHost(kParametroUrlOutroApp, inputs.nom_host_trabalho);
  const std::string url_requisicao =
      dm.ObtemValorParametroHost(kParametroUrlRequisicao, inputs.nom_host_trabalho);

  TAbastix client(url_requisicao, url_outro_app, tipo_customizacao);
  client.SettokenIntegracao(inputs.token_integracao);
  client.SetcodigoEmpresa(inputs.codigo_empresa);
  client.SetHttpTransferSettings(inputs.http);
  TListaProdutoRequest& lista = client.ListaProdutoRequest();

  const std::unique_ptr<FbQuery> query = dm.NewQuery();
  if (inputs.tipo_envio == kTipoEnvioCombustivel || inputs.tipo_envio == kTipoEnvioCombustivelEItem) {
    AppendSelection(*query, kSqlCombustiveisPendentes, lista);
  }
  // Only the rows of this selection are marked: a fuel row reached only through the fuel selection stays
  // pending until this selection takes it.
  const std::vector<RowSent> item_rows = AppendSelection(*query, kSqlItensPendentes, lista);
  query->Close();

  if (lista.Count() == 0) return;
  if (!client.EnviarRequestListaProduto()) return;
  MarcaNotificados(dm, item_rows);
}

}  // namespace vigilato
