// The reading rules for the price service's replies. Members are read leniently: a missing member gives
// empty text or 0, a text member holding a number or a boolean gives that value's JSON text, and a
// number member accepts a number, a text holding a number, or a boolean (true is 1).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/money.h"

namespace vigilato {

// Parses a reply or entry text. Comments are allowed; malformed UTF-8 inside the text becomes U+FFFD
// rather than failing the whole reply. Throws AbastixError when the text is empty (blanks only) or
// not JSON.
nlohmann::json ParseJsonLeniently(std::string_view text);

// The member `name` of `object` read as text. Null, objects and arrays give empty text, as does any
// node that is not an object.
std::string ReadJsonText(const nlohmann::json& object, std::string_view name);

// The member read as a number: a JSON number, a text that is entirely a decimal number with a point
// (blanks around it allowed), or a boolean. Anything else gives 0.
double ReadJsonNumber(const nlohmann::json& object, std::string_view name);

// The member read as a number and turned into money: times 10,000, nearest count, ties to even.
Money ReadJsonMoney(const nlohmann::json& object, std::string_view name);

}  // namespace vigilato
