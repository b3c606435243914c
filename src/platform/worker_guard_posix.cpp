#include <string>

#include "platform/app_paths.h"
#include "platform/worker_guard.h"

namespace vigilato {
namespace {

// The machine's folder for lock files, writable by every user (/var/lock links to it).
constexpr const char* kLockFolder = "/run/lock/";
constexpr const char* kMachineGuardFile = "/run/lock/vigilato-worker.lock";

}  // namespace

// A station is the alias file its worker reads, in the Windows folder: on Linux /etc unless WINDIR
// names another folder. The machine's own stays the one guard; a worker given another folder (a
// second station's files on a server, or a test's station) has that folder's guard, named by a digest
// of its absolute path.
NamedLock::Name WorkerGuardLockName(const std::string& name) {
  if (!name.empty()) return name;
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::absolute(WindowsFolder(), ignored).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();  // "/srv/station/" is "/srv/station"
  if (folder == "/etc") return kMachineGuardFile;
  return std::string(kLockFolder) + "vigilato-worker-" + HexDigest(folder.native()) + ".lock";
}

std::string WorkerGuardDescription(const std::string& name) { return WorkerGuardLockName(name); }

}  // namespace vigilato
