#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/named_lock.h"

namespace vigilato {

NamedLock::NamedLock(const Name& name) {
  // Read access is enough for a lock, so a file another user made (readable by all) serves them too. An
  // existing file is opened without O_CREAT: in a shared sticky folder such as /run/lock the system may
  // refuse O_CREAT on another user's file.
  descriptor_ = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor_ < 0 && errno == ENOENT) {
    descriptor_ = open(name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor_ >= 0) fchmod(descriptor_, 0644);  // whatever the umask, others may open it to lock
  }
  if (descriptor_ < 0) return;
  // A lock belongs to the open file, so a second lock of the same name in this very process is refused.
  if (flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    held_elsewhere_ = errno == EWOULDBLOCK;
    close(descriptor_);
    descriptor_ = -1;
    return;
  }
  held_ = true;
}

NamedLock::~NamedLock() {
  if (descriptor_ >= 0) close(descriptor_);  // closing lets go of the lock
}

}  // namespace vigilato
