// Calls carried to the main (user-interface) thread, where every window lives: a hidden message-only
// window of that thread receives them as posted messages, so they run inside whatever message loop the
// thread serves (its own or a modal dialog's).
#pragma once

#include <functional>

namespace vigilato {

class MainThreadCalls {
 public:
  // Made on the main thread, for the life of the program (or of a test).
  MainThreadCalls();
  // Runs the calls still queued (a thread may be waiting for one), then takes the window down.
  ~MainThreadCalls();
  MainThreadCalls(const MainThreadCalls&) = delete;
  MainThreadCalls& operator=(const MainThreadCalls&) = delete;
};

// Runs `call` on the main thread later; from any thread. Dropped when no MainThreadCalls exists.
void PostToMainThread(std::function<void()> call);

// Runs `work` on the main thread and returns when it has finished; an exception thrown by `work` is
// rethrown in the caller. On the main thread itself, or when no MainThreadCalls exists, `work` runs at
// once.
void RunOnMainThreadAndWait(const std::function<void()>& work);

bool OnMainThread();

// Serves the main thread's messages for a moment (at most about 20 ms).
void ServeMessagesBriefly();

}  // namespace vigilato
