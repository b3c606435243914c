// The items a detection pass found without a standard price, remembered from pass to pass. Shops often
// keep items without a price for weeks; each is reported once when it loses its price, and again only
// after it has had a price in between, so the monitor log names it once rather than every cycle.
#pragma once

#include <set>
#include <string>

namespace vigilato {

class UnpricedItems {
 public:
  // Records what a pass found for the item; true when it has just become unpriced and is to be
  // reported. Items a pass does not examine keep what was last found for them.
  bool Observe(const std::string& cod_barra, bool has_price);

  bool Contains(const std::string& cod_barra) const;

 private:
  std::set<std::string> unpriced_;
};

}  // namespace vigilato
