// Where the Win32 shell makes and releases its GDI and USER objects, it counts them (shell_object_tally.h):
// these are the few places, so that a leak shows in the tally while the program runs.
#pragma once

#include <windows.h>

#include "desktop/win32/shell_object_tally.h"

namespace vigilato::win32_shell {

inline void NoteMade(ShellObject kind) { AddToShellObjectTally(kind, true); }
inline void NoteReleased(ShellObject kind) { AddToShellObjectTally(kind, false); }

// Deletes a font, brush or bitmap the shell made; nothing for a null one.
void DeleteShellObject(ShellObject kind, HGDIOBJ object);

// A window of the shell's own class: counted when it is made (WM_NCCREATE) and when it goes
// (WM_NCDESTROY, also when it goes with its parent), where its timers end with it.
void NoteWindowMade();
void NoteWindowGone(HWND window);
// A window of a system class (a control, a tooltip): counted now and when it goes, through a subclass
// that sees its WM_NCDESTROY. Returns the window.
HWND CountSystemClassWindow(HWND window);

// A timer of one of the shell's windows. Starting one that runs already only sets its interval anew.
void StartTimer(HWND window, UINT_PTR id, UINT milliseconds);
void StopTimer(HWND window, UINT_PTR id);

// An icon the system shares (LR_SHARED, LoadIcon): one object for as long as the process runs, however
// often it is loaded, counted the first time the shell gets it. Returns the icon.
HICON CountSharedIcon(HICON icon);

// The screen's device context for as long as it is held.
class ScreenDc {
 public:
  ScreenDc();
  ~ScreenDc();
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

// BeginPaint to EndPaint.
class PaintDc {
 public:
  explicit PaintDc(HWND window);
  ~PaintDc();
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

}  // namespace vigilato::win32_shell
