#include "config/hex_text.h"

#include <cstdio>

namespace vigilato {
namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The digit's value, or -1 for a character that is no hexadecimal digit.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

[[noreturn]] void ThrowBadCharacter(char c, std::size_t position) {
  char shown[48];
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x21 && byte <= 0x7E) {
    std::snprintf(shown, sizeof shown, "\"%c\"", c);
  } else {
    std::snprintf(shown, sizeof shown, "de código %u", static_cast<unsigned>(byte));
  }
  throw HexTextError("caractere " + std::string(shown) + " na posição " + std::to_string(position + 1) +
                     " não é um dígito hexadecimal");
}

}  // namespace

std::string BytesToHex(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kUpperDigits[byte >> 4];
    text += kUpperDigits[byte & 0x0F];
  }
  return text;
}

std::string HexToBytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 2);
  int high_digit = -1;  // the first digit of a pair while its second is awaited
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsSkipped(text[i])) continue;
    const int value = DigitValue(text[i]);
    if (value < 0) ThrowBadCharacter(text[i], i);
    if (high_digit < 0) {
      high_digit = value;
    } else {
      bytes += static_cast<char>((high_digit << 4) | value);
      high_digit = -1;
    }
  }
  return bytes;  // a digit left without its pair is dropped
}

}  // namespace vigilato
