// Text helpers shared by the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vigilato {

// Splits at every exact occurrence of `delimiter`. Empty pieces between delimiters and before a leading
// one are kept; a delimiter at the very end adds no piece; an empty text gives one empty piece; pieces
// are not trimmed.
std::vector<std::string> SeparaTexto(std::string_view text, std::string_view delimiter);

// Turns the letters a to z to upper case; every other character, accented letters included, stays.
std::string UpperCaseAscii(std::string_view text);

// Removes blanks and control characters (code 0 to 32) at both ends.
std::string TrimBlanksAndControls(std::string_view text);

// Removes blanks (spaces only) at both ends.
std::string TrimSpaces(std::string_view text);

// Decimal conversion of the whole text to a 32-bit integer; anything that does not convert gives 0.
int ToIntOrZero(std::string_view text);

}  // namespace vigilato
