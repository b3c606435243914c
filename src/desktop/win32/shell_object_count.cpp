/*
 * Pairs the making and releasing of GDI and USER objects with entries in the shell's tally. Most
 * kinds are simply counted at both ends, but timers and shared icons go through locked sets, so
 * that repeated starts, stops or loads count once. A window's end also clears its timers from the
 * set. The two device context classes tie the count to their own lifetime.
 */
#include "desktop/win32/shell_object_count.h"

#include <commctrl.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

namespace vigilato::win32_shell {
namespace {

constexpr UINT_PTR kCountingSubclass = 0x5653;

// The running timers and the shared icons already counted: a timer started twice, or an icon loaded
// again, is no new object.
struct Seen {
  std::mutex lock;
  std::set<std::pair<std::uintptr_t, UINT_PTR>> timers;  // window and timer id
  std::set<HICON> icons;
};

std::uintptr_t Key(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

Seen& SeenObjects() {
  static Seen seen;
  return seen;
}

LRESULT CALLBACK CountingSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                      DWORD_PTR) {
  // The last message a window gets, so the subclass is taken off here; the message still goes on
  // to the control's own procedure.
  if (message == WM_NCDESTROY) {
    NoteWindowGone(window);
    RemoveWindowSubclass(window, CountingSubclassProc, kCountingSubclass);
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

void DeleteShellObject(ShellObject kind, HGDIOBJ object) {
  if (object == nullptr) return;
  DeleteObject(object);
  NoteReleased(kind);
}

void NoteWindowMade() { NoteMade(ShellObject::kWindow); }

void NoteWindowGone(HWND window) {
  NoteReleased(ShellObject::kWindow);
  // The system ends a window's timers with it.
  Seen& seen = SeenObjects();
  const std::lock_guard<std::mutex> hold(seen.lock);
  // The set is ordered by window, then id, so a window's timers lie together from id 0 on. With
  // (5,1), (5,2) and (8,1), window 5 loses two entries and the loop stops at (8,1).
  for (auto timer = seen.timers.lower_bound({Key(window), 0});
       timer != seen.timers.end() && timer->first == Key(window);) {
    timer = seen.timers.erase(timer);
    NoteReleased(ShellObject::kTimer);
  }
}

HWND CountSystemClassWindow(HWND window) {
  // Counted only when the subclass is in place, since nothing else would note the window's end.
  if (window != nullptr && SetWindowSubclass(window, CountingSubclassProc, kCountingSubclass, 0))
    NoteWindowMade();
  return window;
}

void StartTimer(HWND window, UINT_PTR id, UINT milliseconds) {
  if (SetTimer(window, id, milliseconds, nullptr) == 0) return;
  Seen& seen = SeenObjects();
  const std::lock_guard<std::mutex> hold(seen.lock);
  // The insertion fails for a timer that already runs, which keeps its single count.
  if (seen.timers.insert({Key(window), id}).second) NoteMade(ShellObject::kTimer);
}

void StopTimer(HWND window, UINT_PTR id) {
  KillTimer(window, id);
  Seen& seen = SeenObjects();
  const std::lock_guard<std::mutex> hold(seen.lock);
  // Nothing is erased for a timer that is not in the set, so a second stop does not count twice.
  if (seen.timers.erase({Key(window), id}) != 0) NoteReleased(ShellObject::kTimer);
}

HICON CountSharedIcon(HICON icon) {
  if (icon == nullptr) return icon;
  Seen& seen = SeenObjects();
  const std::lock_guard<std::mutex> hold(seen.lock);
  if (seen.icons.insert(icon).second) NoteMade(ShellObject::kIcon);
  return icon;
}

ScreenDc::ScreenDc() : dc_(GetDC(nullptr)) {
  if (dc_ != nullptr) NoteMade(ShellObject::kDeviceContext);
}

ScreenDc::~ScreenDc() {
  // The constructor may have got no DC; then nothing was counted and nothing is released.
  if (dc_ != nullptr && ReleaseDC(nullptr, dc_) != 0) NoteReleased(ShellObject::kDeviceContext);
}

// Members are initialised in the order they are declared: paint_ is zeroed before BeginPaint fills
// it, so it must stay declared ahead of dc_.
PaintDc::PaintDc(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {
  if (dc_ != nullptr) NoteMade(ShellObject::kDeviceContext);
}

PaintDc::~PaintDc() {
  if (dc_ == nullptr) return;
  EndPaint(window_, &paint_);
  NoteReleased(ShellObject::kDeviceContext);
}

}  // namespace vigilato::win32_shell
