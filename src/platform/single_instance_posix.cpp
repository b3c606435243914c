#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/single_instance.h"

namespace vigilato {
namespace {

// Apart from the desktop shell's own lock file, whose format is its toolkit's.
constexpr const char* kGuardFileName = "Vigilato.instance";

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const std::filesystem::path& settings_folder) {
  const std::filesystem::path file = settings_folder / kGuardFileName;
  descriptor_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor_ < 0) return;
  // A lock belongs to the open file, so a second guard in this very process is refused too.
  if (flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    another_copy_runs_ = errno == EWOULDBLOCK;
    close(descriptor_);
    descriptor_ = -1;
  }
}

SingleInstanceGuard::~SingleInstanceGuard() {
  if (descriptor_ >= 0) close(descriptor_);  // closing lets go of the lock
}

}  // namespace vigilato
