#include "platform/app_paths.h"

namespace vigilato {
namespace {

// Empty: the executable's folder. Set once at start-up, read afterwards.
std::filesystem::path& GivenSettingsFolder() {
  static std::filesystem::path folder;
  return folder;
}

}  // namespace

std::filesystem::path SettingsFolder() {
  const std::filesystem::path& given = GivenSettingsFolder();
  return given.empty() ? ExecutableFolder() : given;
}

void UseSettingsFolder(const std::filesystem::path& folder) { GivenSettingsFolder() = folder; }

}  // namespace vigilato
