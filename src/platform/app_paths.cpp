#include "platform/app_paths.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vigilato {

std::filesystem::path ExecutableFolder() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return std::filesystem::path(std::wstring(buffer, length)).parent_path();
#else
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::current_path();
  return exe.parent_path();
#endif
}

std::filesystem::path WindowsFolder() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
  return std::filesystem::path(std::wstring(buffer, length));
#else
  if (const char* windir = std::getenv("WINDIR"); windir != nullptr && *windir != '\0') return windir;
  return "/etc";
#endif
}

}  // namespace vigilato
