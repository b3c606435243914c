#include "platform/process_memory.h"

#include <fstream>
#include <sstream>
#include <string>

// After a standard header, which tells whether the C library is glibc.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Under AddressSanitizer the program's memory comes from the sanitizer's allocator, not from glibc's.
#if defined(__SANITIZE_ADDRESS__)
#define VIGILATO_OWN_ALLOCATOR_REPLACED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIGILATO_OWN_ALLOCATOR_REPLACED 1
#endif
#endif

namespace vigilato {

std::optional<double> ResidentMegabytes(int process_id) {
  const std::string path =
      process_id == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(process_id) + "/status";
  std::ifstream status(path);
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) != 0) continue;
    std::istringstream fields(line.substr(6));
    double kilobytes = 0;
    fields >> kilobytes;
    return kilobytes / 1024.0;
  }
  return std::nullopt;
}

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

std::optional<std::size_t> HeapBytesInUse() {
#if defined(__GLIBC__) && !defined(VIGILATO_OWN_ALLOCATOR_REPLACED)
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;  // in the arenas, and mapped on their own
#else
  return std::nullopt;
#endif
}

}  // namespace vigilato
