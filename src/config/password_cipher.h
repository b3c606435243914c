// The cipher of the alias-file passwords, giving byte for byte the results of the station's own tools:
// Blowfish keyed with the RIPEMD-256 digest of the passphrase, in CBC mode with the encryption of eight
// 0xFF bytes as the initialisation vector. A final partial block is XORed with the encryption of the
// last full ciphertext block (of the initialisation vector when there is none), so the output is as
// long as the input and no padding is added.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vigilato {

class PasswordCipher {
 public:
  static constexpr std::size_t kBlockSize = 8;
  static constexpr std::size_t kKeySize = 32;

  // `passphrase` is UTF-8; its Windows-1252 bytes are hashed into the key.
  explicit PasswordCipher(std::string_view passphrase);

  std::string Encrypt(std::string_view clear) const;
  std::string Decrypt(std::string_view cipher) const;

 private:
  std::array<std::uint8_t, kKeySize> key_{};
  std::array<std::uint8_t, kBlockSize> initial_vector_{};
};

}  // namespace vigilato
