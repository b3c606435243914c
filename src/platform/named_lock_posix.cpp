#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/named_lock.h"

namespace vigilato {
namespace {

// A folder no other user may write: what is in it was put there by its owner (root, a daemon's account),
// never planted by another user.
bool FolderIsProtected(const NamedLock::Name& name) {
  struct stat folder {};
  const std::filesystem::path parent = std::filesystem::path(name).parent_path();
  return stat(parent.empty() ? "." : parent.c_str(), &folder) == 0 &&
         (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

NamedLock::NamedLock(const Name& name) {
  // Read access is enough for a lock, so a file another user made (readable by all) serves them too. An
  // existing file is opened without O_CREAT: in a shared sticky folder such as /run/lock the system may
  // refuse O_CREAT on another user's file. A link where the file should be is never followed (another
  // user may plant one in a shared folder): no lock is made then.
  descriptor_ = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor_ < 0 && errno == ENOENT) {
    descriptor_ = open(name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor_ >= 0) fchmod(descriptor_, 0644);  // whatever the umask, others may open it to lock
  }
  if (descriptor_ < 0) {
    // A lock in a protected folder that this process may not open belongs to an account with more
    // rights than this one's (a daemon's): it is held there. In a folder everybody writes, a file this
    // process may not open is anybody's, and no reason to give way.
    held_elsewhere_ = (errno == EACCES || errno == EPERM) && FolderIsProtected(name);
    return;
  }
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
