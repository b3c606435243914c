#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/service_manager.h"

namespace vigilato {
namespace {

std::atomic<int> reload_requests{0};

void OnReloadSignal(int /*signal*/) { reload_requests.fetch_add(1); }

}  // namespace

bool NotifyServiceManager(const std::string& state) {
  const char* socket_name = std::getenv("NOTIFY_SOCKET");
  if (socket_name == nullptr || socket_name[0] == '\0') return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::strlen(socket_name);
  if (length >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, socket_name, length);
  // A name beginning with '@' is in the abstract namespace: its first byte is a zero there.
  if (address.sun_path[0] == '@') address.sun_path[0] = '\0';
  const int descriptor = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return false;
  const auto address_length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
  const ssize_t sent = sendto(descriptor, state.data(), state.size(), MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr*>(&address), address_length);
  close(descriptor);
  return sent == static_cast<ssize_t>(state.size());
}

std::optional<std::chrono::milliseconds> WatchdogKeepAliveInterval() {
  const char* microseconds = std::getenv("WATCHDOG_USEC");
  if (microseconds == nullptr) return std::nullopt;
  // A watchdog meant for another process (the variable inherited by a child) is not this one's.
  if (const char* pid = std::getenv("WATCHDOG_PID"); pid != nullptr && std::atol(pid) != getpid()) {
    return std::nullopt;
  }
  const long long value = std::atoll(microseconds);
  if (value <= 0) return std::nullopt;
  return std::chrono::milliseconds(value / 2000);
}

void CatchReloadRequest() {
  struct sigaction action {};
  action.sa_handler = OnReloadSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &action, nullptr);
}

bool TakeReloadRequest() { return reload_requests.exchange(0) > 0; }

}  // namespace vigilato
