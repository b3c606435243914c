// Resident memory of a process, for the benchmark's and the soak run's memory figures.
#pragma once

#include <cstddef>
#include <optional>

namespace vigilato {

// Megabytes resident (VmRSS) of this process (id 0) or of the process with the given id; nothing where
// the system does not tell or the process is gone.
std::optional<double> ResidentMegabytes(int process_id = 0);

// Hands the memory that the allocator keeps free back to the system, where the allocator can (glibc).
// The resident figure taken after it tells the memory in use from the memory only kept for reuse, which
// a large, short-lived buffer leaves behind on the thread that held it.
void ReleaseFreeMemory();

// Bytes the allocator has handed out and not yet got back, over all threads; nothing where the allocator
// does not tell (other than glibc's, or replaced by a sanitizer's).
std::optional<std::size_t> HeapBytesInUse();

}  // namespace vigilato
