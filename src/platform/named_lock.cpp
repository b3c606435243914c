/*
 * Folds a name of any length into 16 hexadecimal digits, filled from the last one backwards so
 * that leading zeros stay.
 */
#include <cstdint>

#include "platform/named_lock.h"

namespace vigilato {

std::string HexDigest(const std::filesystem::path::string_type& text) {
  std::uint64_t digest = 14695981039346656037ULL;
  for (const auto character : text) {
    digest ^= static_cast<std::uint64_t>(character);
    digest *= 1099511628211ULL;
  }
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, digest >>= 4)
    hex[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[digest & 0xF];
  return hex;
}

}  // namespace vigilato
