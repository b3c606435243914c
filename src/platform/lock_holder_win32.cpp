#include "platform/lock_holder.h"

namespace vigilato {

// A mutex's owner is not told to other processes.
std::string DescribeLockHolder(const NamedLock::Name& /*name*/) { return ""; }

}  // namespace vigilato
