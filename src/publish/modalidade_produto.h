// The fuel modality the price service takes for a product, from the item's and the tank's descriptions.
#pragma once

#include <string>
#include <string_view>

namespace vigilato {

// "DIESEL", "GASOLINA", "ETANOL" (also for "ALCOOL") or "OUTRO", tested in that order on both texts
// after upper-casing the letters a to z; with "ADITIVADA" in either text the fuel modalities get the
// suffix "_ADITIVADA". Accented letters match only themselves.
std::string ObtemModalidadeProduto(std::string_view des_item, std::string_view des_produto);

}  // namespace vigilato
