// What the price-service simulator holds for an item, in the program's money.
#pragma once

#include <string>

#include "common/money.h"
#include "sim_record.h"

namespace vigilato::testing {

// The service's latest entry for the item carries this price.
inline bool PublishedAt(const SimRecord& record, const std::string& cod_barra, Money price) {
  const auto latest = record.Latest(cod_barra);
  return latest && Money::FromDouble(latest->product.valor) == price;
}

}  // namespace vigilato::testing
