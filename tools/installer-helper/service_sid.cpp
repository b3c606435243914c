/*
 * Hashes the upper-case form of a service name and packs the digest into a SID, as bytes or as
 * text; a failed hash or SID call comes back as an empty result.
 */
#include "service_sid.h"

#include <windows.h>

#include <sddl.h>
#include <wincrypt.h>

namespace {

std::vector<BYTE> Sha1(const std::wstring& text) {
  std::vector<BYTE> digest;
  HCRYPTPROV provider = 0;
  // CRYPT_VERIFYCONTEXT avoids a stored key container, which plain hashing does not need.
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return digest;
  HCRYPTHASH hash = 0;
  if (CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash)) {
    DWORD size = 20;
    std::vector<BYTE> value(size);
    if (CryptHashData(hash, reinterpret_cast<const BYTE*>(text.data()),
                      static_cast<DWORD>(text.size() * sizeof(wchar_t)), 0) &&
        CryptGetHashParam(hash, HP_HASHVAL, value.data(), &size, 0) && size == 20) {
      // Reached only when both calls succeed, so any failure leaves the digest empty.
      digest = value;
    }
    CryptDestroyHash(hash);
  }
  CryptReleaseContext(provider, 0);
  return digest;
}

}  // namespace

std::vector<unsigned char> ServiceSid(const std::wstring& service_name) {
  std::wstring upper = service_name;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  const std::vector<BYTE> digest = Sha1(upper);
  if (digest.size() != 20) return {};
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  DWORD parts[5] = {};
  for (int part = 0; part < 5; ++part) {
    // Little-endian: digest bytes 01 02 03 04 give 0x04030201. The casts come first because a byte
    // of 0x80 or more, shifted by 24, would not fit an int.
    parts[part] = static_cast<DWORD>(digest[part * 4]) | static_cast<DWORD>(digest[part * 4 + 1]) << 8 |
                  static_cast<DWORD>(digest[part * 4 + 2]) << 16 |
                  static_cast<DWORD>(digest[part * 4 + 3]) << 24;
  }
  PSID sid = nullptr;
  if (!AllocateAndInitializeSid(&nt, 6, SECURITY_SERVICE_ID_BASE_RID, parts[0], parts[1], parts[2], parts[3],
                                parts[4], 0, 0, &sid)) {
    return {};
  }
  const BYTE* bytes = static_cast<const BYTE*>(sid);
  // Copied before FreeSid releases the original; six sub-authorities make 8 + 6 * 4 = 32 bytes.
  std::vector<unsigned char> result(bytes, bytes + GetLengthSid(sid));
  FreeSid(sid);
  return result;
}

std::wstring ServiceSidText(const std::wstring& service_name) {
  std::vector<unsigned char> sid = ServiceSid(service_name);
  if (sid.empty()) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid.data(), &text)) return {};
  std::wstring result = text;
  // ConvertSidToStringSidW allocates the text, and LocalFree is its matching release.
  LocalFree(text);
  return result;
}
