// Keeps a second copy of a program from running beside the first one with the same settings folder:
// two monitors would publish the same rows twice. Held for the life of the guard. On Windows a named
// mutex in the global namespace, so copies in other sessions of the same computer count too; on POSIX
// systems a lock on a file in the settings folder. Either is let go by the system when its owner ends,
// so a copy that crashed leaves nothing behind.
#pragma once

#include <filesystem>

#include "platform/named_lock.h"

namespace vigilato {

class SingleInstanceGuard {
 public:
  explicit SingleInstanceGuard(const std::filesystem::path& settings_folder);

  // True when another running copy (in this process or another) holds the guard of the folder. Where
  // no guard can be made at all, that does not count as another copy: the program runs unguarded.
  bool AnotherCopyRuns() const { return lock_.HeldElsewhere(); }

 private:
  NamedLock lock_;
};

}  // namespace vigilato
