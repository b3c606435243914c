// Conversion between the program's in-memory text (UTF-8) and the ANSI code page of the files and the
// station database (Windows-1252).
#pragma once

#include <string>
#include <string_view>

namespace vigilato {

// Characters that Windows-1252 cannot hold, and malformed UTF-8 sequences, become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// Every byte has a character: the five bytes Windows-1252 leaves undefined map to the C1 control
// characters of the same value, as Windows itself converts them.
std::string Cp1252ToUtf8(std::string_view cp1252);

}  // namespace vigilato
