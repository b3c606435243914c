/*
 * Keeps the unpriced items as one set, whose insert result alone tells a newly unpriced item from
 * a known one.
 */
#include "monitor/unpriced_items.h"

namespace vigilato {

bool UnpricedItems::Observe(const std::string& cod_barra, bool has_price) {
  if (has_price) {
    unpriced_.erase(cod_barra);
    return false;
  }
  return unpriced_.insert(cod_barra).second;
}

bool UnpricedItems::Contains(const std::string& cod_barra) const { return unpriced_.count(cod_barra) > 0; }

}  // namespace vigilato
