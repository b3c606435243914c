/*
 * Looks for fuel words anywhere in either description, so the order of the tests, not which text
 * matched, settles a conflict.
 */
#include "publish/modalidade_produto.h"

#include "common/text.h"

namespace vigilato {

std::string ObtemModalidadeProduto(std::string_view des_item, std::string_view des_produto) {
  const std::string item = UpperCaseAscii(des_item);
  const std::string produto = UpperCaseAscii(des_produto);
  const auto contains = [&](std::string_view word) {
    return item.find(word) != std::string::npos || produto.find(word) != std::string::npos;
  };
  const char* const suffix = contains("ADITIVADA") ? "_ADITIVADA" : "";
  // Item "Gasolina Aditivada" with tank "Diesel S10" gives "DIESEL_ADITIVADA": each text supplies
  // one part.
  if (contains("DIESEL")) return std::string("DIESEL") + suffix;
  if (contains("GASOLINA")) return std::string("GASOLINA") + suffix;
  if (contains("ETANOL") || contains("ALCOOL")) return std::string("ETANOL") + suffix;
  return "OUTRO";
}

}  // namespace vigilato
