/*
 * Derives a key and an initialisation vector from the passphrase once, at construction, then
 * encrypts or decrypts any number of texts with them. Both directions walk the input in 8-byte
 * blocks, carrying the previous ciphertext block as feedback, and finish a shorter tail with a
 * keystream made from that feedback. The feedback is local to each call, so calls leave the object
 * unchanged and do not affect one another.
 */
#include "config/password_cipher.h"

#include <cryptopp/blowfish.h>
#include <cryptopp/ripemd.h>

#include <algorithm>

#include "platform/cp1252.h"

namespace vigilato {
namespace {

using Block = std::array<std::uint8_t, PasswordCipher::kBlockSize>;

// The caller must make sure that eight bytes remain from the offset; the copy does not check.
Block LoadBlock(std::string_view bytes, std::size_t offset) {
  Block block{};
  std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset, block.size(), block.begin());
  return block;
}

void AppendBlock(std::string& out, const Block& block, std::size_t count = PasswordCipher::kBlockSize) {
  out.append(reinterpret_cast<const char*>(block.data()), count);
}

// Its own inverse, which is why the same helper serves both chaining directions.
Block Xor(const Block& a, const Block& b) {
  Block out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
  return out;
}

// The trailing bytes that do not fill a block: XORed with the encryption of the feedback block, the
// same way in both directions.
void AppendPartialBlock(std::string& out, std::string_view input, std::size_t offset,
                        const Block& keystream) {
  for (std::size_t i = offset; i < input.size(); ++i) {
    out += static_cast<char>(static_cast<std::uint8_t>(input[i]) ^ keystream[i - offset]);
  }
}

Block Process(const CryptoPP::BlockTransformation& blowfish, const Block& in) {
  Block out{};
  blowfish.ProcessBlock(in.data(), out.data());
  return out;
}

}  // namespace

PasswordCipher::PasswordCipher(std::string_view passphrase) {
  const std::string bytes = Utf8ToCp1252(passphrase);
  CryptoPP::RIPEMD256 hash;
  // The digest is written straight into the key array, so the sizes must agree or the write would
  // miss its bounds.
  static_assert(CryptoPP::RIPEMD256::DIGESTSIZE == kKeySize);
  hash.CalculateDigest(key_.data(), reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
  Block all_ones;
  all_ones.fill(0xFF);
  // Must follow the digest: the vector is encrypted under the key just computed.
  initial_vector_ = Process(CryptoPP::Blowfish::Encryption(key_.data(), key_.size()), all_ones);
}

std::string PasswordCipher::Encrypt(std::string_view clear) const {
  const CryptoPP::Blowfish::Encryption encryption(key_.data(), key_.size());
  std::string out;
  out.reserve(clear.size());
  Block feedback = initial_vector_;
  std::size_t offset = 0;
  // For 20 bytes the loop takes the blocks at 0 and 8 and stops at 16, leaving a tail of 4.
  for (; offset + kBlockSize <= clear.size(); offset += kBlockSize) {
    // The ciphertext block is both the output and the feedback for the next one, so equal clear
    // blocks normally encrypt differently.
    feedback = Process(encryption, Xor(LoadBlock(clear, offset), feedback));
    AppendBlock(out, feedback);
  }
  if (offset < clear.size()) AppendPartialBlock(out, clear, offset, Process(encryption, feedback));
  return out;
}

std::string PasswordCipher::Decrypt(std::string_view cipher) const {
  // Decrypting needs the encryption too: the tail was XORed with an encrypted feedback block, and
  // only the same keystream removes it.
  const CryptoPP::Blowfish::Encryption encryption(key_.data(), key_.size());
  const CryptoPP::Blowfish::Decryption decryption(key_.data(), key_.size());
  std::string out;
  out.reserve(cipher.size());
  Block feedback = initial_vector_;
  std::size_t offset = 0;
  for (; offset + kBlockSize <= cipher.size(); offset += kBlockSize) {
    const Block block = LoadBlock(cipher, offset);
    AppendBlock(out, Xor(Process(decryption, block), feedback));
    // The feedback is the ciphertext read, not the clear text produced, because that is what
    // Encrypt chained with. It is replaced only after the XOR above has used the previous block.
    feedback = block;
  }
  if (offset < cipher.size()) AppendPartialBlock(out, cipher, offset, Process(encryption, feedback));
  return out;
}

}  // namespace vigilato
