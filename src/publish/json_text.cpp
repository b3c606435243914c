/*
 * Writes texts and numbers as JSON fragments and tests whether a text is already a JSON number.
 * The quoted and unquoted string functions share one per-character escape, so they differ only in
 * the surrounding quotes.
 */
#include "publish/json_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vigilato {
namespace {

// Few enough digits to hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
constexpr int kSignificantDigits = 15;

void AppendEscaped(std::string& out, char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative, pass
  // the test below and be escaped. As it is, they are copied unchanged.
  const auto code = static_cast<unsigned char>(c);
  if (code < 0x20) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[code >> 4];
    out += kHex[code & 0x0f];
    return;
  }
  out += c;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Advances past a run of digits; false when there is none.
bool SkipDigits(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at > start;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) AppendEscaped(out, c);
  out += '"';
}

std::string QuoteJsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  AppendJsonString(out, text);
  return out;
}

std::string EscapeJsonText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) AppendEscaped(out, c);
  return out;
}

bool IsJsonNumber(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  // A leading zero must stand alone: for "012" the scan stops at the 1 and the final length test
  // fails.
  if (at < text.size() && text[at] == '0') {
    ++at;
  } else if (!SkipDigits(text, at)) {
    return false;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    // JSON wants digits after the point, so "1." is refused, as ".5" already was for lacking an
    // integer part.
    if (!SkipDigits(text, at)) return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!SkipDigits(text, at)) return false;
  }
  return at == text.size();
}

std::string FormataNumeroJson(double value) {
  // to_chars never reads the locale, so the separator is a point on every system.
  std::array<char, 64> buffer{};
  // The general format drops trailing zeros and may choose an exponent: 10.0 gives "10" and 1e15
  // gives "1e+15", both valid JSON. Fifteen digits with sign, point and exponent fit easily in the
  // buffer.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, kSignificantDigits);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace vigilato
