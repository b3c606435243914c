#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/lock_holder.h"

namespace vigilato {
namespace {

// The program's name of a process ("comm"), or empty.
std::string ProgramName(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::string DescribeLockHolder(const NamedLock::Name& name) {
  struct stat file {};
  if (stat(name.c_str(), &file) != 0) return "";
  // Each line: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the device's numbers in hexadecimal.
  std::ostringstream wanted;
  wanted << std::hex;
  wanted.width(2);
  wanted.fill('0');
  wanted << major(file.st_dev) << ':';
  wanted.width(2);
  wanted << minor(file.st_dev) << ':' << std::dec << file.st_ino;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    if (!(fields >> number >> kind)) continue;
    // A lock another waits for is shown as "1: -> FLOCK ...": not the holder.
    if (kind == "->") continue;
    if (!(fields >> mode >> access >> pid >> where)) continue;
    if (kind != "FLOCK" || where != wanted.str() || pid <= 0) continue;
    const std::string program = ProgramName(pid);
    return "processo " + std::to_string(pid) + (program.empty() ? "" : " (" + program + ")");
  }
  return "";
}

}  // namespace vigilato
