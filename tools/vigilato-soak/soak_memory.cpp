/*
 * Finds the VmRSS line in the kernel's status text for the calling process and converts its kB
 * figure.
 */
#include "soak_memory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace vigilato {

std::optional<double> ResidentMegabytesNow() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) != 0) continue;
    std::istringstream fields(line.substr(6));
    double kilobytes = 0;
    fields >> kilobytes;
    // A line with 20480 kB gives 20480 / 1024 = 20.0.
    return kilobytes / 1024.0;
  }
  return std::nullopt;
}

}  // namespace vigilato
