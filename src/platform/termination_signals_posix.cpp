#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>

namespace vigilato {
namespace {

// [0] is read by the event loop, [1] written by the handler: writing to a pipe is safe in a handler.
std::array<int, 2> signal_pipe{-1, -1};

void OnTerminationSignal(int /*signal*/) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(signal_pipe[1], &byte, 1);
}

}  // namespace

int WatchTerminationSignals() {
  if (signal_pipe[0] >= 0) return signal_pipe[0];
  if (pipe(signal_pipe.data()) != 0) return -1;
  for (const int end : signal_pipe) {
    fcntl(end, F_SETFD, FD_CLOEXEC);
    fcntl(end, F_SETFL, O_NONBLOCK);
  }
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  return signal_pipe[0];
}

void AcknowledgeTerminationSignal(int descriptor) {
  std::array<char, 64> bytes{};
  while (read(descriptor, bytes.data(), bytes.size()) > 0) {
  }
}

}  // namespace vigilato
