/*
 * Work for the main thread travels as a heap-allocated function whose pointer is the lparam of a
 * posted message; the window procedure takes it back, runs it and deletes it. A caller that has to
 * wait also registers a Waiting record and sleeps on it until its call finishes or
 * EndWaitsForMainThread wakes it, whichever comes first. The ended flag and the set of waiters
 * share one mutex, so a thread either registers in time to be woken or sees that the end has come.
 */
#include "desktop/win32/win32_main_thread.h"

#include <windows.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "app/error_box.h"
#include "desktop/win32/shell_object_count.h"
#include "desktop/win32/win32_window.h"

namespace vigilato::win32_shell {
namespace {

constexpr UINT kRunCall = WM_APP + 1;
constexpr const wchar_t* kWindowClass = L"VigilatoMainThreadCalls";

HWND calls_window = nullptr;
DWORD main_thread_id = 0;

// A thread waiting in RunOnMainThreadAndWait.
struct Waiting {
  std::mutex lock;
  std::condition_variable finished_signal;
  bool finished = false;
  std::exception_ptr error;

  // Can run twice for one waiter: from EndWaitsForMainThread, then from the call itself, which
  // keeps the record alive through its shared pointer.
  void Finish(std::exception_ptr raised) {
    const std::lock_guard<std::mutex> hold(lock);
    finished = true;
    error = std::move(raised);
    finished_signal.notify_all();
  }
};

// Whether the session ends, and who waits: shared by the main thread and the waiting threads.
struct Waits {
  std::mutex lock;
  bool ended = false;
  std::set<std::shared_ptr<Waiting>> waiting;
};

Waits& AllWaits() {
  static Waits waits;
  return waits;
}

bool WaitsEnded() {
  Waits& waits = AllWaits();
  const std::lock_guard<std::mutex> hold(waits.lock);
  return waits.ended;
}

void SetWaitsEnded(bool ended) {
  Waits& waits = AllWaits();
  const std::lock_guard<std::mutex> hold(waits.lock);
  waits.ended = ended;
}

void RunPostedCall(LPARAM lparam) {
  // Takes over the ownership that PostToMainThread released, so the function is deleted once it
  // has run.
  const std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lparam));
  // A call must not let an error escape into the message loop.
  RunReportingErrors(*call);
}

LRESULT CALLBACK CallsWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunCall) {
    RunPostedCall(lparam);
    return 0;
  }
  if (message == WM_NCCREATE) NoteWindowMade();
  if (message == WM_NCDESTROY) NoteWindowGone(window);
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

MainThreadCalls::MainThreadCalls() {
  RegisterWindowClass(kWindowClass, CallsWindowProc, nullptr);
  main_thread_id = GetCurrentThreadId();
  SetWaitsEnded(false);
  calls_window =
      CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ProgramInstance(), nullptr);
}

MainThreadCalls::~MainThreadCalls() {
  MSG message{};
  // PeekMessage returns a WM_QUIT whatever its filter says: it is no call, and is posted again for
  // whatever loop comes next.
  std::optional<WPARAM> quit;
  while (PeekMessageW(&message, calls_window, kRunCall, kRunCall, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit = message.wParam;
    } else if (message.message == kRunCall) {
      RunPostedCall(message.lParam);
    }
  }
  // Posted only after the loop: inside it, the next PeekMessageW would return the same WM_QUIT
  // again, without end.
  if (quit) PostQuitMessage(static_cast<int>(*quit));
  DestroyWindow(calls_window);
  calls_window = nullptr;
  SetWaitsEnded(false);
}

void PostToMainThread(std::function<void()> call) {
  if (calls_window == nullptr) return;
  auto posted = std::make_unique<std::function<void()>>(std::move(call));
  // The queued message owns the function from here; when the post fails, the unique_ptr still does
  // and deletes it.
  if (PostMessageW(calls_window, kRunCall, 0, reinterpret_cast<LPARAM>(posted.get()))) posted.release();
}

bool SessionEnding() { return WaitsEnded(); }

// Without a window every thread counts as the main one, so RunOnMainThreadAndWait runs the work
// directly instead of waiting for a call that nobody would serve.
bool OnMainThread() { return calls_window == nullptr || GetCurrentThreadId() == main_thread_id; }

void RunOnMainThreadAndWait(const std::function<void()>& work) {
  if (WaitsEnded()) return;
  if (OnMainThread()) {
    work();
    return;
  }
  auto waiting = std::make_shared<Waiting>();
  {
    Waits& waits = AllWaits();
    const std::lock_guard<std::mutex> hold(waits.lock);
    // Tested again under the lock: if the end came after the first test, the set has already been
    // gone through, and a waiter added now would be missed.
    if (waits.ended) return;
    waits.waiting.insert(waiting);
  }
  // The call owns a copy of `work`: the caller may have gone on (the session ended) before it returns.
  PostToMainThread([waiting, work] {
    std::exception_ptr raised;
    try {
      // The session may have ended while the call was queued.
      if (!WaitsEnded()) work();
    } catch (...) {
      raised = std::current_exception();
    }
    waiting->Finish(raised);
  });
  std::unique_lock<std::mutex> hold(waiting->lock);
  waiting->finished_signal.wait(hold, [&waiting] { return waiting->finished; });
  const std::exception_ptr error = waiting->error;
  // Released before the lock of the set is taken: EndWaitsForMainThread takes the two in the
  // opposite order, and holding both here could deadlock.
  hold.unlock();
  {
    Waits& waits = AllWaits();
    const std::lock_guard<std::mutex> forget(waits.lock);
    waits.waiting.erase(waiting);
  }
  if (error) std::rethrow_exception(error);
}

void EndWaitsForMainThread() {
  Waits& waits = AllWaits();
  const std::lock_guard<std::mutex> hold(waits.lock);
  waits.ended = true;
  for (const std::shared_ptr<Waiting>& waiting : waits.waiting) waiting->Finish(nullptr);
}

void ServeMessagesBriefly() {
  // Sleeps until new input arrives or 20 ms pass; the loop below then empties the queue.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    DispatchThreadMessage(message);
  }
}

void DispatchThreadMessage(MSG& message) {
  // A key's message names the focused control, so the style is looked up on its top-level window.
  HWND top = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  const bool navigates = top != nullptr && (GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0;
  if (navigates && IsDialogMessageW(top, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace vigilato::win32_shell
