// The hexadecimal text form of binary data, as the alias file stores its passwords: two digits a byte.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vigilato {

class HexTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Two upper-case digits per byte.
std::string BytesToHex(std::string_view bytes);

// Reads digits in either letter case; blanks, tabs and line breaks between them are skipped, and an odd
// last digit is dropped. Any other character throws HexTextError naming it and its position.
std::string HexToBytes(std::string_view text);

}  // namespace vigilato
