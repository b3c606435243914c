// The floor of a detection pass: one statement in which the server computes the standard price of every
// item the pass examines (with SP_OBTEM_PRECO_PADRAO) and reads its monitoring row, all rows fetched.
// No pass can ask the database for less.
#pragma once

#include <string>

#include "monitor/price_detection.h"

namespace vigilato::bench {

// The statement for "Combustivel", "Item" or "Combustivel e Item" (fuels with their nozzle, then every
// item without one).
std::string FloorStatement(const std::string& tipo_envio);

// Runs it in a fresh read snapshot and fetches every row; returns the number of rows.
int RunFloor(TDM& dm, const PriceLookupInputs& inputs, const std::string& tipo_envio);

}  // namespace vigilato::bench
