// The program's own JSON writing: the request bodies of the price service have a fixed byte layout, so
// they are pieced together here rather than by a library.
#pragma once

#include <string>
#include <string_view>

namespace vigilato {

// Appends `text` as a JSON string in double quotes. The quote and the backslash are escaped, control
// characters U+0000..U+001F become \b \f \n \r \t or \u00xx, and every other character, letters beyond
// ASCII included, is written unchanged.
void AppendJsonString(std::string& out, std::string_view text);
std::string QuoteJsonString(std::string_view text);

// The same escaping without the enclosing quotes, for texts placed inside a quoted template.
std::string EscapeJsonText(std::string_view text);

// True when `text` is a JSON number exactly (optional minus, integer part, fraction, exponent).
bool IsJsonNumber(std::string_view text);

// The number in its shortest general form with at most 15 significant digits and a point as decimal
// separator whatever the locale: 5.49, 7, 0, 1234.5, 1e+20.
std::string FormataNumeroJson(double value);

}  // namespace vigilato
