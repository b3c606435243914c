#include "desktop/qt/qt_single_instance.h"

#include <QString>

namespace vigilato {

SingleInstanceLock::SingleInstanceLock(const std::filesystem::path& settings_folder)
    : lock_(std::make_unique<QLockFile>(QString::fromStdString((settings_folder / kLockFileName).string()))) {
  // The program holds the lock for days, so it must never be taken for stale while its owner lives;
  // a dead owner's lock is recognised by its process id.
  lock_->setStaleLockTime(0);
  another_copy_runs_ = !lock_->tryLock(0) && lock_->error() == QLockFile::LockFailedError;
}

}  // namespace vigilato
