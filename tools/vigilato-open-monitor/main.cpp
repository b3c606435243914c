// vigilato-open-monitor: does what a double click on the desktop program's tray icon does, from outside
// it: the program's monitor window opens. Exit status 1 when no desktop program runs (its tray window is
// not there yet, or any more).
//
//   vigilato-open-monitor
#include <windows.h>

#include <cstdio>

#include "desktop/win32/tray_module.h"

int wmain() {
  using vigilato::win32_shell::TDMThread;
  HWND tray = FindWindowW(TDMThread::kWindowClass, nullptr);
  if (tray == nullptr ||
      !PostMessageW(tray, TDMThread::kIconMessage, 0, MAKELPARAM(WM_LBUTTONDBLCLK, TDMThread::kIconId))) {
    std::fprintf(stderr, "vigilato-open-monitor: no desktop program runs\n");
    return 1;
  }
  return 0;
}
