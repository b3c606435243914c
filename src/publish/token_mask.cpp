#include "publish/token_mask.h"

#include "publish/json_text.h"

namespace vigilato {
namespace {

constexpr std::string_view kMaskPrefix = "****";
constexpr std::size_t kShownCharacters = 4;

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

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

std::string MaskedToken(std::string_view token) {
  const std::size_t tail = StartOfLastCharacters(token, kShownCharacters);
  if (tail == std::string_view::npos) return std::string(kMaskPrefix);
  return std::string(kMaskPrefix) + std::string(token.substr(tail));
}

std::string MaskToken(std::string_view text, std::string_view token) {
  std::string masked(text);
  if (token.empty()) return masked;
  const std::string mask = MaskedToken(token);
  const std::string escaped = EscapeJsonText(token);
  if (escaped != token) ReplaceAll(masked, escaped, mask);
  ReplaceAll(masked, token, mask);
  return masked;
}

}  // namespace vigilato
