/*
 * Program and servers share one file system here, so paths pass unchanged and std::system does the
 * waiting.
 */
#include <cstdlib>

#include "support/linux_side.h"

namespace vigilato::testing {

std::string LinuxPath(const std::filesystem::path& path) { return path.string(); }

std::filesystem::path LocalPath(const std::string& linux_path) { return linux_path; }

bool RunLinuxCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace vigilato::testing
