#include "desktop/win32/win32_main_thread.h"

#include <windows.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "desktop/win32/win32_error_box.h"
#include "desktop/win32/win32_window.h"

namespace vigilato {
namespace {

constexpr UINT kRunCall = WM_APP + 1;
constexpr const wchar_t* kWindowClass = L"VigilatoMainThreadCalls";

HWND calls_window = nullptr;
DWORD main_thread_id = 0;

void RunPostedCall(LPARAM lparam) {
  const std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lparam));
  // A call must not let an error escape into the message loop.
  RunReportingErrors(*call);
}

LRESULT CALLBACK CallsWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunCall) {
    RunPostedCall(lparam);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

MainThreadCalls::MainThreadCalls() {
  RegisterWindowClass(kWindowClass, CallsWindowProc, nullptr);
  main_thread_id = GetCurrentThreadId();
  calls_window =
      CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ProgramInstance(), nullptr);
}

MainThreadCalls::~MainThreadCalls() {
  MSG message{};
  while (PeekMessageW(&message, calls_window, kRunCall, kRunCall, PM_REMOVE)) RunPostedCall(message.lParam);
  DestroyWindow(calls_window);
  calls_window = nullptr;
}

void PostToMainThread(std::function<void()> call) {
  if (calls_window == nullptr) return;
  auto posted = std::make_unique<std::function<void()>>(std::move(call));
  if (PostMessageW(calls_window, kRunCall, 0, reinterpret_cast<LPARAM>(posted.get()))) posted.release();
}

bool OnMainThread() { return calls_window == nullptr || GetCurrentThreadId() == main_thread_id; }

void RunOnMainThreadAndWait(const std::function<void()>& work) {
  if (OnMainThread()) {
    work();
    return;
  }
  struct Waiting {
    std::mutex lock;
    std::condition_variable finished_signal;
    bool finished = false;
    std::exception_ptr error;
  };
  auto waiting = std::make_shared<Waiting>();
  PostToMainThread([waiting, &work] {
    try {
      work();
    } catch (...) {
      waiting->error = std::current_exception();
    }
    const std::lock_guard<std::mutex> hold(waiting->lock);
    waiting->finished = true;
    waiting->finished_signal.notify_all();
  });
  std::unique_lock<std::mutex> hold(waiting->lock);
  waiting->finished_signal.wait(hold, [&waiting] { return waiting->finished; });
  if (waiting->error) std::rethrow_exception(waiting->error);
}

void ServeMessagesBriefly() {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace vigilato
