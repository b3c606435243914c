#include <poll.h>

#include "platform/console_termination.h"
#include "platform/termination_signals.h"

namespace vigilato {
namespace {

int descriptor = -1;
bool requested = false;

}  // namespace

void CatchConsoleTermination() {
  if (descriptor < 0) descriptor = WatchTerminationSignals();
}

bool WaitForConsoleTermination(std::chrono::milliseconds timeout) {
  if (requested || descriptor < 0) return requested;
  pollfd watched{descriptor, POLLIN, 0};
  if (poll(&watched, 1, static_cast<int>(timeout.count())) > 0 && (watched.revents & POLLIN) != 0) {
    AcknowledgeTerminationSignal(descriptor);
    requested = true;
  }
  return requested;
}

// A signal's handler returns at once; the process ends when main returns.
void ConsoleTerminationDone() {}

}  // namespace vigilato
