#include <windows.h>

#include <cstdint>
#include <cwctype>
#include <string>

#include "platform/single_instance.h"

namespace vigilato {
namespace {

// A mutex name may not hold a backslash after its namespace, so the folder goes in as a digest of its
// full name in capitals (Windows' file names match without regard to case): FNV-1a, 64 bits.
std::wstring MutexName(const std::filesystem::path& settings_folder) {
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::absolute(settings_folder, ignored).lexically_normal();
  std::wstring text = folder.wstring();
  while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
  std::uint64_t digest = 14695981039346656037ULL;
  for (const wchar_t character : text) {
    digest ^= static_cast<std::uint64_t>(std::towupper(character));
    digest *= 1099511628211ULL;
  }
  wchar_t hex[17];
  for (int i = 15; i >= 0; --i, digest >>= 4) hex[i] = L"0123456789ABCDEF"[digest & 0xF];
  hex[16] = L'\0';
  return std::wstring(L"Global\\Vigilato-") + hex;
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const std::filesystem::path& settings_folder) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(settings_folder).c_str());
  const DWORD error = GetLastError();
  if (mutex == nullptr) {
    // A mutex another user's copy made exists but may not be opened by this user.
    another_copy_runs_ = error == ERROR_ACCESS_DENIED;
    return;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    another_copy_runs_ = true;
    CloseHandle(mutex);
    return;
  }
  handle_ = mutex;
}

SingleInstanceGuard::~SingleInstanceGuard() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

}  // namespace vigilato
