#include <windows.h>

#include <condition_variable>
#include <mutex>

#include "platform/console_termination.h"

namespace vigilato {
namespace {

// The system ends a process 5 seconds after a close, log-off or shutdown event unless the handler has
// returned; the handler gives the program a little less.
constexpr std::chrono::milliseconds kEndingAllowance{4500};

struct TerminationState {
  std::mutex lock;
  std::condition_variable changed;
  bool requested = false;
  bool done = false;
};

TerminationState& State() {
  static TerminationState state;
  return state;
}

// Runs on a thread the system starts for each event.
BOOL WINAPI OnConsoleControl(DWORD event) {
  TerminationState& state = State();
  std::unique_lock guard(state.lock);
  state.requested = true;
  state.changed.notify_all();
  const bool process_ends_on_return =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (process_ends_on_return) state.changed.wait_for(guard, kEndingAllowance, [&] { return state.done; });
  return TRUE;
}

}  // namespace

void CatchConsoleTermination() {
  static const bool installed = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != FALSE;
  (void)installed;
}

bool WaitForConsoleTermination(std::chrono::milliseconds timeout) {
  TerminationState& state = State();
  std::unique_lock guard(state.lock);
  return state.changed.wait_for(guard, timeout, [&] { return state.requested; });
}

void ConsoleTerminationDone() {
  TerminationState& state = State();
  const std::lock_guard guard(state.lock);
  state.done = true;
  state.changed.notify_all();
}

}  // namespace vigilato
