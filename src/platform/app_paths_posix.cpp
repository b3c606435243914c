/*
 * Finds the folders on POSIX systems from the /proc link and the environment.
 */
#include <cstdlib>
#include <system_error>

#include "platform/app_paths.h"

namespace vigilato {

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without a readable link, the working directory stands in.
  if (error) return std::filesystem::current_path();
  return exe.parent_path();
}

std::filesystem::path WindowsFolder() {
  // An empty WINDIR counts as unset.
  if (const char* windir = std::getenv("WINDIR"); windir != nullptr && *windir != '\0') return windir;
  return "/etc";
}

}  // namespace vigilato
