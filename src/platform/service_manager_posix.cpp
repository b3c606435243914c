#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/service_manager.h"

namespace vigilato {
namespace {

std::atomic<int> reload_requests{0};
// The process that sent the last SIGHUP (0: none to answer).
std::atomic<pid_t> reload_requester{0};
std::atomic<pid_t> requester_of_taken{0};

void OnReloadSignal(int /*signal*/, siginfo_t* info, void* /*context*/) {
  if (info != nullptr && info->si_code == SI_USER) reload_requester = info->si_pid;
  reload_requests.fetch_add(1);
}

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
  action.sa_sigaction = OnReloadSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  sigaction(SIGHUP, &action, nullptr);
}

bool TakeReloadRequest() {
  if (reload_requests.exchange(0) == 0) return false;
  requester_of_taken = reload_requester.exchange(0);
  return true;
}

void AnswerReloadRequests() {
  const pid_t requester = requester_of_taken.exchange(0);
  // Only a process of this program's own user can be signalled, and only the one that asked: the
  // answer of a waiter that gave up goes nowhere (it has ended).
  if (requester > 0 && requester != getpid()) kill(requester, SIGUSR1);
}

bool AskForReloadAndWait(long pid, std::chrono::milliseconds limit) {
  sigset_t answer;
  sigemptyset(&answer);
  sigaddset(&answer, SIGUSR1);
  // Blocked before asking, so an answer that comes at once waits for sigtimedwait.
  sigprocmask(SIG_BLOCK, &answer, nullptr);
  if (pid <= 0 || kill(static_cast<pid_t>(pid), SIGHUP) != 0) {
    std::fprintf(stderr, "vigilato-headless: the reload could not be asked of process %ld: %s\n", pid,
                 std::strerror(errno));
    return false;
  }
  const auto give_up = std::chrono::steady_clock::now() + limit;
  siginfo_t info{};
  while (std::chrono::steady_clock::now() < give_up) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(left.count() / 1000);
    wait.tv_nsec = static_cast<long>(left.count() % 1000) * 1000000L;
    const int signal = sigtimedwait(&answer, &info, &wait);
    if (signal == SIGUSR1 && info.si_pid == static_cast<pid_t>(pid)) return true;
    if (signal < 0 && errno != EINTR) break;
  }
  std::fprintf(stderr, "vigilato-headless: process %ld did not say the reload was done in time\n", pid);
  return false;
}

std::string ReloadingNotification() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long microseconds = static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000;
  return "RELOADING=1\nMONOTONIC_USEC=" + std::to_string(microseconds);
}

}  // namespace vigilato
