/*
 * Assembles one select from a fuel part and an item part, binds the look-up inputs to it and
 * counts the rows as they are fetched. Both parts give the same three columns, so they can be
 * joined with union all and share one set of parameters. The row count goes back to the caller,
 * which can check it against the items a pass examines.
 */
#include "floor_statement.h"

#include <memory>

#include "config/settings.h"
#include "data/database_module.h"
#include "data/fb_query.h"

namespace vigilato::bench {
namespace {

// The inner select finds a nozzle that is not deactivated, or null, before the procedure needs it
// as an argument. The left joins keep an item that has no price or no monitoring row.
constexpr const char* kFuelPart =
    "select f.cod_barra, p.precopadrao, m.val_ultimo_preco "
    "from (select ti.cod_barra, (select first 1 tb.cod_bico from tab_bico tb "
    "where (tb.cod_barra = ti.cod_barra) and (tb.ind_desativado = 'N')) as cod_bico "
    "from tab_item ti where ti.ind_combustivel = 'S') f "
    "left join sp_obtem_preco_padrao(:CODCLIENTE, f.cod_barra, f.cod_bico, :NOMHOST, :CODFORMAPAGTO, :DATA) "
    "p "
    "on 1 = 1 "
    "left join tab_monitoramento_preco m on m.cod_barra = f.cod_barra and m.ind_app = 'AX'";
// Fuels are not filtered out here, so with both parts they count twice: 1000 items with 100 fuels
// give 1100 rows.
constexpr const char* kItemPart =
    "select ti.cod_barra, p.precopadrao, m.val_ultimo_preco from tab_item ti "
    "left join sp_obtem_preco_padrao(:CODCLIENTE, ti.cod_barra, null, :NOMHOST, :CODFORMAPAGTO, :DATA) p "
    "on 1 = 1 "
    "left join tab_monitoramento_preco m on m.cod_barra = ti.cod_barra and m.ind_app = 'AX'";

}  // namespace

std::string FloorStatement(const std::string& tipo_envio) {
  const bool fuels = tipo_envio == kTipoEnvioCombustivel || tipo_envio == kTipoEnvioCombustivelEItem;
  const bool items = tipo_envio == kTipoEnvioItem || tipo_envio == kTipoEnvioCombustivelEItem;
  if (fuels && items) return std::string(kFuelPart) + " union all " + kItemPart;
  return fuels ? kFuelPart : kItemPart;
}

int RunFloor(TDM& dm, const PriceLookupInputs& inputs, const std::string& tipo_envio) {
  dm.AtualizaTransacaoPesquisa();
  int rows = 0;
  {
    // The inner block destroys the query before the read transaction is renewed below.
    const std::unique_ptr<FbQuery> query = dm.NewQuery();
    query->SetSql(FloorStatement(tipo_envio));
    query->SetInt("CODCLIENTE", inputs.cod_consumidor_padrao);
    query->SetText("NOMHOST", inputs.nom_host_trabalho);
    query->SetInt("CODFORMAPAGTO", inputs.cod_forma_pagto_padrao);
    query->SetDate("DATA", LocalNow());
    for (query->Open(); !query->Eof(); query->Next()) ++rows;
  }
  dm.AtualizaTransacaoPesquisa();
  return rows;
}

}  // namespace vigilato::bench
