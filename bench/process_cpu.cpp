/*
 * Reads the text files under /proc to get a process's processor time and to find who listens on a
 * port. The listener is found in two steps: the kernel's TCP tables give the socket's inode, then
 * the open descriptors of each process are searched for a link to that inode. Whatever cannot be
 * found comes back as an empty optional, so a caller can leave out the figure.
 */
#include "process_cpu.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace vigilato::bench {
namespace {

constexpr const char* kListenState = "0A";

// The socket inode of a listening socket on the port in /proc/net/tcp or tcp6, or empty.
std::string ListeningInode(const std::string& table, int port) {
  std::ifstream file(table);
  std::string line;
  std::getline(file, line);  // the heading
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    // Columns are split at blanks, so all those before the inode have to be read to reach it.
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    const std::size_t colon = local.rfind(':');
    if (colon == std::string::npos || state != kListenState) continue;
    // The port is in hexadecimal after the last colon: 0BEA is 3050.
    if (std::stoi(local.substr(colon + 1), nullptr, 16) == port) return inode;
  }
  return {};
}

// Descriptors that are sockets link to a text such as socket:[12345]. If the folder cannot be
// opened, as with another user's process, the error code leaves the loop empty and the answer is
// false.
bool HoldsSocket(const std::filesystem::path& process, const std::string& socket) {
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator(process / "fd", error)) {
    std::error_code link_error;
    if (std::filesystem::read_symlink(fd.path(), link_error).string() == socket) return true;
  }
  return false;
}

}  // namespace

std::optional<double> ProcessCpuSeconds(int process_id) {
  std::ifstream file("/proc/" + std::to_string(process_id) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return std::nullopt;
  // The command name in parentheses may hold blanks; the fields after it are plain.
  const std::size_t after_name = stat.rfind(')');
  if (after_name == std::string::npos) return std::nullopt;
  // Skips the parenthesis and the blank after it, so the first field read is number 3.
  std::istringstream fields(stat.substr(after_name + 2));
  std::string field;
  double user = 0;
  double system = 0;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) user = std::stod(field);
    if (index == 15) system = std::stod(field);
  }
  // Both times are in clock ticks: at 100 ticks a second, 150 ticks are 1.5 s.
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<int> ListeningProcess(int port) {
  std::string inode = ListeningInode("/proc/net/tcp", port);
  // The IPv6 table is consulted only if the IPv4 one has no listener on the port.
  if (inode.empty()) inode = ListeningInode("/proc/net/tcp6", port);
  if (inode.empty() || inode == "0") return std::nullopt;
  const std::string socket = "socket:[" + inode + "]";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only the entries named with digits alone are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (HoldsSocket(entry.path(), socket)) return std::stoi(name);
  }
  return std::nullopt;
}

}  // namespace vigilato::bench
