/*
 * Turns reply text into a JSON tree and reads single members out of it with tolerant conversions.
 * A text is first repaired to valid UTF-8, then refused if blank or nested too deeply, and only
 * then parsed; parser exceptions leave as AbastixError. The member readers share one lookup and
 * answer an absent or unsuitable member with empty text or 0 instead of throwing, so a failure can
 * come from parsing but an odd member does not stop an entry from being read.
 */
#include "publish/json_reading.h"

#include <charconv>
#include <cmath>

#include "common/text.h"
#include "publish/abastix_error.h"

namespace vigilato {
namespace {

// U+FFFD as three UTF-8 bytes; it replaces a single bad byte, so the repaired text can be longer
// than the original.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence starting at `at`, or 0 when it is malformed.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  // Only the second byte's range depends on the lead byte; later ones stay within 0x80..0xBF.
  unsigned char min_second = 0x80;
  unsigned char max_second = 0xBF;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms; a stray continuation
  // byte ends in the final else.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) min_second = 0xA0;  // overlong
    if (lead == 0xED) max_second = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) min_second = 0x90;  // overlong
    if (lead == 0xF4) max_second = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed; this check also keeps the loop below
  // within bounds.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    const unsigned char low = i == 1 ? min_second : 0x80;
    const unsigned char high = i == 1 ? max_second : 0xBF;
    if (byte < low || byte > high) return 0;
  }
  return length;
}

std::string RepairUtf8(std::string_view text) {
  std::string repaired;
  repaired.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) {
      repaired += kReplacementCharacter;
      // Moves on by one byte so that valid text right after a bad byte survives: E2 82 41 gives
      // two replacement characters and then "A".
      ++at;
    } else {
      repaired.append(text.substr(at, length));
      at += length;
    }
  }
  return repaired;
}

// Deeper than any reply of the service goes; a deeper text is refused before parsing, since reading and
// writing a JSON tree recurse once per level and a hostile or broken reply could exhaust the stack.
constexpr int kMaxNesting = 256;

// Counts brackets without checking that they pair up, which is left to the parser. Level 256 is
// accepted and the 257th opening bracket is refused.
bool NestedTooDeep(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string and expose brackets
        // inside it to the count.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// The pointer leads into `object` and is valid only while that lives unchanged. A member holding
// null is found, unlike an absent one.
const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto member = object.find(name);
  return member == object.end() ? nullptr : &*member;
}

double NumberFromText(const std::string& text) {
  const std::string trimmed = TrimSpaces(text);
  double value = 0;
  const char* const end = trimmed.data() + trimmed.size();
  const auto result = std::from_chars(trimmed.data(), end, value, std::chars_format::general);
  // from_chars stops at the first character it cannot use, so "12,5" would pass as 12 without the
  // end check. It also accepts "inf" and "nan", hence the finite check. An empty text or "1e400"
  // fails through the error code.
  if (result.ec != std::errc{} || result.ptr != end || !std::isfinite(value)) return 0;
  return value;
}

}  // namespace

nlohmann::json ParseJsonLeniently(std::string_view text) {
  const std::string repaired = RepairUtf8(text);
  // Tested apart from the parse so that a blank reply gets its own message.
  if (TrimBlanksAndControls(repaired).empty()) throw AbastixError("Resposta vazia do Serviço");
  if (NestedTooDeep(repaired)) {
    throw AbastixError("Resposta do Serviço não é um JSON válido: mais de " + std::to_string(kMaxNesting) +
                       " níveis de listas e objetos");
  }
  try {
    return nlohmann::json::parse(repaired, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/true);
  } catch (const nlohmann::json::exception& error) {
    // Not only syntax: a number too large for a double ("1e400") fails the parse with out_of_range.
    throw AbastixError(std::string("Resposta do Serviço não é um JSON válido: ") + error.what());
  }
}

std::string ReadJsonText(const nlohmann::json& object, std::string_view name) {
  const nlohmann::json* member = FindMember(object, name);
  if (member == nullptr) return {};
  if (member->is_string()) return member->get<std::string>();
  // The text is rendered from the parsed value, not copied from the reply: 12.50 reads as "12.5"
  // and true as "true".
  if (member->is_number() || member->is_boolean()) return member->dump();
  return {};
}

double ReadJsonNumber(const nlohmann::json& object, std::string_view name) {
  const nlohmann::json* member = FindMember(object, name);
  if (member == nullptr) return 0;
  if (member->is_number()) return member->get<double>();
  if (member->is_boolean()) return member->get<bool>() ? 1 : 0;
  if (member->is_string()) return NumberFromText(member->get<std::string>());
  return 0;
}

Money ReadJsonMoney(const nlohmann::json& object, std::string_view name) {
  // Both 2.5 and "2.5" become 25,000 counts; an unreadable member becomes zero money.
  return Money::FromDoubleTiesToEven(ReadJsonNumber(object, name));
}

}  // namespace vigilato
