#include "monitor/station_identity.h"

#include "common/text.h"
#include "data/database_module.h"
#include "data/station_parameters.h"

namespace vigilato {
namespace {

// Product identifier of the retail installation, whose default codes live in other parameters.
constexpr const char* kProdutoVarejo = "VAVEZEZIV3";

}  // namespace

void LoadStationIdentity(TDM& dm, StationIdentity& identity) {
  const std::string& host = identity.nom_host_trabalho;
  identity.orv = dm.ObtemValorParametroSistema(parametro::kProduto);
  // Only the letters a to z are upper-cased and nothing is trimmed: " vavezeziv3" is another product.
  const bool varejo = UpperCaseAscii(identity.orv) == kProdutoVarejo;
  identity.cod_consumidor_padrao = ToIntOrZero(dm.ObtemValorParametroSistema(
      varejo ? parametro::kConsumidorPadraoVarejo : parametro::kConsumidorPadrao));
  identity.cod_forma_pagto_padrao = ToIntOrZero(dm.ObtemValorParametroSistema(
      varejo ? parametro::kFormaPagtoPadraoVarejo : parametro::kFormaPagtoPadrao));
  if (varejo) identity.tipo_preco_padrao = dm.ObtemValorParametroHost(parametro::kTipoPrecoPadrao, host);
  identity.token_integracao = dm.ObtemValorParametroHost(parametro::kTokenIntegracao, host);
  identity.codigo_empresa = dm.ObtemValorParametroHost(parametro::kCodigoEmpresa, host);
}

}  // namespace vigilato
