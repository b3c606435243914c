// Stored alias passwords as any text: decoding gives a password or raises HexTextError, and the cipher
// gives back every byte string it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/alias_file.h"
#include "config/hex_text.h"
#include "config/password_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    (void)vigilato::DecodificaSenha(text);
  } catch (const vigilato::HexTextError&) {
  }

  static const vigilato::PasswordCipher cipher("Vigilato: chave fixa das senhas do arquivo de aliases!");
  const std::string encrypted = cipher.Encrypt(text);
  if (encrypted.size() != text.size() || cipher.Decrypt(encrypted) != text) std::abort();
  if (vigilato::HexToBytes(vigilato::BytesToHex(text)) != text) std::abort();
  return 0;
}
