// The process's resident memory, for the soak run's figures.
#pragma once

#include <optional>

namespace vigilato {

// Megabytes resident now; nothing where the system does not tell (read from /proc on Linux).
std::optional<double> ResidentMegabytesNow();

}  // namespace vigilato
