/*
 * Small text functions without shared state: each reads a view and returns a new string, list or
 * number, so results do not depend on the caller's buffer. They work byte by byte and change or
 * remove ASCII characters only, which leaves multi-byte UTF-8 letters whole.
 */
#include "common/text.h"

#include <charconv>
#include <cstdint>

namespace vigilato {

std::vector<std::string> SeparaTexto(std::string_view text, std::string_view delimiter) {
  std::vector<std::string> pieces;
  // An empty delimiter is found at every position without moving the start on, so the loop below
  // would never end.
  if (delimiter.empty()) return {std::string(text)};
  std::size_t start = 0;
  while (true) {
    const std::size_t found = text.find(delimiter, start);
    if (found == std::string_view::npos) break;
    pieces.emplace_back(text.substr(start, found - start));
    start = found + delimiter.size();
  }
  // "a;b;" gives "a" and "b"; ";" gives one empty piece, already added by the loop; only an empty
  // text needs the second condition.
  if (start < text.size() || pieces.empty()) pieces.emplace_back(text.substr(start));
  return pieces;
}

std::string UpperCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string TrimBlanksAndControls(std::string_view text) {
  // Compared as unsigned: where char is signed, the bytes of accented letters are negative and
  // would be trimmed as controls.
  const auto is_trimmed = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && is_trimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_trimmed(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

int ToIntOrZero(std::string_view text) {
  std::int32_t value = 0;
  std::string_view digits = text;
  // from_chars takes no plus sign; after one, a minus sign would make "+-3" pass as -3.
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    if (!digits.empty() && digits.front() == '-') return 0;
  }
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end check refuses "12a", where the conversion stops after 12; a number beyond 32 bits
  // comes back as an error and also gives 0.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
  return value;
}

}  // namespace vigilato
