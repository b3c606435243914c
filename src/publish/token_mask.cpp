#include "publish/token_mask.h"

#include <optional>

namespace vigilato {
namespace {

constexpr std::string_view kMaskPrefix = "****";
constexpr std::size_t kShownCharacters = 4;
constexpr std::string_view kMemberName = "tokenIntegracao";

bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Byte offset where the last `count` UTF-8 characters begin, or npos when the text has no more.
std::size_t StartOfLastCharacters(std::string_view text, std::size_t count) {
  std::size_t at = text.size();
  for (std::size_t seen = 0; seen < count; ++seen) {
    if (at == 0) return std::string_view::npos;
    do {
      --at;
    } while (at > 0 && IsUtf8Continuation(text[at]));
  }
  return at == 0 ? std::string_view::npos : at;
}

// How deep in quoting a member stands: 0 in JSON text, 1 in JSON quoted inside a JSON string, where
// its quotes are written \".
using Depth = int;

// The backslashes right before `at`, down to `from`.
std::size_t BackslashesBefore(std::string_view text, std::size_t at, std::size_t from) {
  std::size_t count = 0;
  while (at > from && text[at - 1] == '\\') {
    --at;
    ++count;
  }
  return count;
}

std::string_view Quote(Depth depth) { return depth == 0 ? "\"" : "\\\""; }

// The depth of a member name starting at `at`, from the quote before it; none when it is no name.
std::optional<Depth> NameDepth(std::string_view text, std::size_t at) {
  if (at == 0 || text[at - 1] != '"') return std::nullopt;
  const std::size_t backslashes = BackslashesBefore(text, at - 1, 0);
  if (backslashes > 1) return std::nullopt;
  const Depth depth = static_cast<Depth>(backslashes);
  if (text.substr(at + kMemberName.size(), Quote(depth).size()) != Quote(depth)) return std::nullopt;
  return depth;
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at;
}

// One past the last byte of a string value that begins at `from`: at its closing quote. At depth 0
// that is a quote after an even number of backslashes; at depth 1 the closing \" has one backslash
// more than a multiple of four (an escaped quote of the inner string has three). The end of the text
// when the value is cut short.
std::size_t StringValueEnd(std::string_view text, std::size_t from, Depth depth) {
  for (std::size_t at = text.find('"', from); at != std::string_view::npos; at = text.find('"', at + 1)) {
    const std::size_t backslashes = BackslashesBefore(text, at, from);
    if (depth == 0 && backslashes % 2 == 0) return at;
    if (depth == 1 && backslashes % 4 == 1) return at - 1;
  }
  return text.size();
}

// A value that is not a string (a number, say): up to the next separator.
std::size_t BareValueEnd(std::string_view text, std::size_t from) {
  const std::size_t end = text.find_first_of(",}] \t\r\n\"\\", from);
  return end == std::string_view::npos ? text.size() : end;
}

// The mask of a value as written in the text. Its last characters are shown only when they, and the
// one before them, are plain characters, so no part of an escape is shown and a value of four
// characters or fewer (whatever its escapes) is never shown whole.
std::string MaskedValue(std::string_view raw) {
  const std::size_t window = StartOfLastCharacters(raw, kShownCharacters + 1);
  if (window == std::string_view::npos || raw.find('\\', window) != std::string_view::npos) {
    return std::string(kMaskPrefix);
  }
  return MaskedToken(raw);
}

}  // namespace

std::string MaskedToken(std::string_view token) {
  const std::size_t tail = StartOfLastCharacters(token, kShownCharacters);
  if (tail == std::string_view::npos) return std::string(kMaskPrefix);
  return std::string(kMaskPrefix) + std::string(token.substr(tail));
}

std::string MaskTokenMembers(std::string_view text) {
  std::string masked;
  std::size_t copied = 0;
  for (std::size_t at = text.find(kMemberName); at != std::string_view::npos;
       at = text.find(kMemberName, at + 1)) {
    const std::optional<Depth> depth = NameDepth(text, at);
    if (!depth) continue;
    std::size_t value = SkipBlanks(text, at + kMemberName.size() + Quote(*depth).size());
    if (value >= text.size() || text[value] != ':') continue;
    value = SkipBlanks(text, value + 1);
    std::size_t end = 0;
    if (text.substr(value, Quote(*depth).size()) == Quote(*depth)) {
      value += Quote(*depth).size();
      end = StringValueEnd(text, value, *depth);
    } else {
      end = BareValueEnd(text, value);
    }
    if (end == value) continue;  // an empty value shows nothing
    masked.append(text, copied, value - copied);
    masked += MaskedValue(text.substr(value, end - value));
    copied = end;
    at = end > at ? end - 1 : at;
  }
  masked.append(text, copied);
  return masked;
}

}  // namespace vigilato
