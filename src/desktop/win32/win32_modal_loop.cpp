/*
 * Disables the thread's other top-level windows, pumps messages until a handler sets the caller's
 * flag or WM_QUIT arrives, then enables again just the windows it had disabled.
 */
#include "desktop/win32/win32_modal_loop.h"

#include <vector>

namespace vigilato::win32_shell {
namespace {

struct DisabledWindows {
  HWND dialog;
  std::vector<HWND> windows;
};

BOOL CALLBACK DisableOtherWindow(HWND window, LPARAM context) {
  auto* disabled = reinterpret_cast<DisabledWindows*>(context);
  // Windows already disabled are not recorded: with a second dialog over a first, closing the
  // second leaves the main window disabled for the first.
  if (window != disabled->dialog && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    disabled->windows.push_back(window);
  }
  return TRUE;
}

}  // namespace

void RunModalLoop(HWND dialog, const bool& done, DialogKeys keys) {
  DisabledWindows disabled{dialog, {}};
  EnumThreadWindows(GetCurrentThreadId(), DisableOtherWindow, reinterpret_cast<LPARAM>(&disabled));
  while (!done) {
    MSG message{};
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (keys == DialogKeys::Navigation && IsDialogMessageW(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Enabled again before the dialog goes, so that the system gives the activation back to them.
  for (HWND window : disabled.windows) {
    // A window may have been destroyed while the dialog was open.
    if (IsWindow(window)) EnableWindow(window, TRUE);
  }
}

}  // namespace vigilato::win32_shell
