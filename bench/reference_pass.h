// The detection pass done the plain way, for reference: every standard-price and last-price look-up
// creates, prepares and frees a statement of its own. Writes new and changed prices like the program's
// pass, so after it the monitoring table is the same; an item without a price is skipped.
#pragma once

#include <string>

#include "monitor/price_detection.h"

namespace vigilato::bench {

// Examines what `tipo_envio` selects ("Combustivel", "Item" or "Combustivel e Item"); returns the
// number of rows examined.
int RunReferencePass(TDM& dm, const PriceLookupInputs& inputs, const std::string& tipo_envio);

}  // namespace vigilato::bench
