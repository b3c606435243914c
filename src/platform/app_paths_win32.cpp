#include <windows.h>

#include <string>

#include "platform/app_paths.h"

namespace vigilato {

std::filesystem::path ExecutableFolder() {
  // A path may be longer than MAX_PATH; the buffer grows until the whole name fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::filesystem::current_path();
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path WindowsFolder() {
  const UINT needed = GetWindowsDirectoryW(nullptr, 0);
  std::wstring buffer(needed, L'\0');
  const UINT length = GetWindowsDirectoryW(buffer.data(), needed);
  buffer.resize(length < needed ? length : 0);
  return std::filesystem::path(buffer);
}

}  // namespace vigilato
