// The codes of the station system's parameters the program reads: system parameters (TAB_PARAMETRO, one
// value for the station) and host parameters (TAB_PARAMETRO_HOST, one value per host).
#pragma once

namespace vigilato::parametro {

// System parameters.
inline constexpr int kProduto = 5;  // the product the station runs
inline constexpr int kConsumidorPadrao = 1025;
inline constexpr int kFormaPagtoPadrao = 1026;
// The retail product keeps its default customer and payment form in these instead.
inline constexpr int kConsumidorPadraoVarejo = 2025;
inline constexpr int kFormaPagtoPadraoVarejo = 2026;

// Host parameters.
inline constexpr int kTipoPrecoPadrao = 10017;
inline constexpr int kTokenIntegracao = 20005;  // the station's token at the price service
inline constexpr int kCodigoEmpresa = 20006;    // the station's company code at the price service
inline constexpr int kUrlRequisicao = 20007;
inline constexpr int kUrlOutroApp = 20008;
inline constexpr int kTipoCustomizacao = 20011;

}  // namespace vigilato::parametro
