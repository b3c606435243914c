// Who holds a named lock (platform/named_lock.h), as far as the system tells: on Linux the process that
// holds the lock file's lock, from /proc/locks, with its program's name; on Windows a mutex's owner is
// not told to other processes, so nothing.
#pragma once

#include <string>

#include "platform/named_lock.h"

namespace vigilato {

// "processo 1234 (vigilato-headless)", or empty when it cannot be told.
std::string DescribeLockHolder(const NamedLock::Name& name);

}  // namespace vigilato
