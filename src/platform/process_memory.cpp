#include "platform/process_memory.h"

#include <fstream>
#include <sstream>
#include <string>

// After a standard header, which tells whether the C library is glibc.
#if defined(__GLIBC__)
#include <malloc.h>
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

}  // namespace vigilato
