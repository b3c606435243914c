#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/app_paths.h"
#include "platform/worker_guard.h"

namespace vigilato {
namespace {

// The runtime folder of the daemon (systemd's RuntimeDirectory=vigilato), where only its account and
// root write, so no other user can take the guard before it. The daemon is told it by systemd
// (RUNTIME_DIRECTORY); any other program finds it while the daemon runs (systemd removes it when the
// daemon stops).
constexpr const char* kDaemonFolder = "/run/vigilato";
// The machine's folder for lock files, writable by every user (/var/lock links to it): the guard's place
// where no daemon runs.
constexpr const char* kSharedLockFolder = "/run/lock";
constexpr const char* kGuardFileStem = "vigilato-worker";

bool IsRealFolder(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::symlink_status(path, ignored).type() == std::filesystem::file_type::directory;
}

std::filesystem::path GuardFolder() {
  if (const char* runtime = std::getenv("RUNTIME_DIRECTORY"); runtime != nullptr && runtime[0] == '/') {
    const std::string first(runtime, std::strcspn(runtime, ":"));  // systemd separates several with ':'
    return first;
  }
  if (IsRealFolder(kDaemonFolder)) return kDaemonFolder;
  return kSharedLockFolder;
}

}  // namespace

// A station is the alias file its worker reads, in the Windows folder: on Linux /etc unless WINDIR
// names another folder. The machine's own has the guard vigilato-worker.lock; a worker given another
// folder (a second station's files on a server, or a test's station) has that folder's, named by a
// digest of its absolute path.
NamedLock::Name WorkerGuardLockName(const std::string& name) {
  if (!name.empty()) return name;
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::absolute(WindowsFolder(), ignored).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();  // "/srv/station/" is "/srv/station"
  const std::string file = folder == "/etc"
                               ? std::string(kGuardFileStem) + ".lock"
                               : std::string(kGuardFileStem) + "-" + HexDigest(folder.native()) + ".lock";
  return (GuardFolder() / file).native();
}

std::string WorkerGuardDescription(const std::string& name) { return WorkerGuardLockName(name); }

}  // namespace vigilato
