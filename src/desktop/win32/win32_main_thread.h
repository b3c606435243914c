// Calls carried to the main (user-interface) thread, where every window lives: a hidden message-only
// window of that thread receives them as posted messages, so they run inside whatever message loop the
// thread serves (its own or a modal dialog's).
#pragma once

#include <windows.h>

#include <functional>

namespace vigilato::win32_shell {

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
// once. Once EndWaitsForMainThread has run, `work` is not run, and a caller still waiting goes on at
// once while `work` may still be running: `work` must own what it uses.
void RunOnMainThreadAndWait(const std::function<void()>& work);

// The session ends: the threads waiting in RunOnMainThreadAndWait go on at once, and what is asked of
// the main thread and waited for from now on is dropped (no dialog opens any more), until the next
// MainThreadCalls.
void EndWaitsForMainThread();

// True from EndWaitsForMainThread on (the session ends), until the next MainThreadCalls: no window
// may open any more, since nothing would end it and the end of the session would wait for a person.
bool SessionEnding();

bool OnMainThread();

// Serves the main thread's messages for a moment (at most about 20 ms).
void ServeMessagesBriefly();

// Hands one message of the thread's own loop on: the keys that move between a window's controls (Tab,
// the arrows, Space and Enter on buttons) to that window's keyboard navigation where the window has it
// (WS_EX_CONTROLPARENT, as the main window and the configuration dialog), everything else to its window.
void DispatchThreadMessage(MSG& message);

}  // namespace vigilato::win32_shell
