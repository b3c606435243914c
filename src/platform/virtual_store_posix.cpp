/*
 * Gives callers an empty list, so they need no platform check.
 */
#include "platform/virtual_store.h"

namespace vigilato {

std::vector<std::filesystem::path> VirtualStoreCopies(const std::filesystem::path& /*file*/) { return {}; }

}  // namespace vigilato
