// What every window of the Win32 shell needs: the screen's resolution and sizes scaled to it, the
// program's fonts, texts in UTF-8, client-area sizes, window classes, and the way from a window's
// handle to its C++ object.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/desktop_content.h"
#include "desktop/win32/shell_object_count.h"

namespace vigilato::win32_shell {

// Sizes in the program are given at the designed resolution; windows scale them to the monitor's.
inline constexpr int kDesignDpi = 96;
// The class of the program's main window, which owns its dialogs.
inline constexpr const wchar_t* kMainWindowClass = L"TFrmPrincipal";

HINSTANCE ProgramInstance();

// The resolution `window` is drawn at: the one its top-level window was last told (WM_DPICHANGED), else
// its monitor's, where the system tells it.
int WindowDpi(HWND window);
// Keeps the resolution a top-level window was told by WM_DPICHANGED, for it and its children.
void NoteWindowDpi(HWND window, int dpi);
// Every child of `window` draws with `font` from now on.
void SetChildrenFont(HWND window, HFONT font);
int ScaleToDpi(int design_pixels, int dpi);
int UnscaleFromDpi(int pixels, int dpi);

// A font of `points` points at `dpi`, and one of `pixels` pixels at the designed resolution.
HFONT MakePointFont(const wchar_t* face, int points, bool bold, int dpi);
HFONT MakePixelFont(const wchar_t* face, int pixels, int dpi);

// The size `text` takes in `font`, on one line per line break, in pixels.
SIZE MeasureText(HFONT font, const std::wstring& text);

std::string WindowTextUtf8(HWND window);
std::wstring WindowTextUtf16(HWND window);
void SetWindowTextUtf8(HWND window, const std::string& text);

// The outer size is set so that the client area is `width` x `height` design pixels at the window's
// resolution; ClientSizeInDesignPixels reads it back.
void SetClientSize(HWND window, int width, int height);
SIZE ClientSizeInDesignPixels(HWND window);
// How much wider the window is than its client area (both sides of its frame), in design pixels.
int FrameWidth(HWND window);
// Places a child at (x, y), `width` x `height`, all in design pixels.
void PlaceChild(HWND child, int x, int y, int width, int height);
void CentreOnScreen(HWND window);
// Centres `window` on `owner` where the owner is shown, otherwise on the work area of the monitor the
// owner (or the window) is on; always within that work area. As the system places a dialog.
void CentreOnOwner(HWND window, HWND owner);

// The thread's main window (the one dialogs are owned by), shown or not; null before it exists.
HWND ProgramMainWindow();
// Where a window that waits on a modal dialog it owns is activated, the dialog comes forward instead.
void BringBlockingDialogForward(HWND owner);
// The first visible, enabled control of `window` that takes the keys in turn (WS_TABSTOP), or null.
HWND FirstTabStop(HWND window);
// The messages the shell's windows with controls answer alike: a new resolution (WM_DPICHANGED, handed
// to `dpi_changed` with the rectangle the system suggests), and WM_NEXTDLGCTL, which the keyboard
// navigation (IsDialogMessage) sends a window that is no dialog of the system's (the focus moves to the
// control named, or to the next or previous one in tab order). True when `message` was one of them.
bool AnswerScalingAndNavigation(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                const std::function<void(int dpi, const RECT& suggested)>& dpi_changed);

COLORREF ToColorRef(const Colour& colour);

// Registers the window class `name` once per process.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background);

// The window procedure of a class whose windows belong to a C++ object of type T: the object is given
// as the creation parameter, and every message goes to its HandleMessage. T::Attach learns the handle.
// The window is counted among the shell's objects from WM_NCCREATE to WM_NCDESTROY.
template <typename T>
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  T* self = nullptr;
  if (message == WM_NCCREATE) {
    NoteWindowMade();
    self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->Attach(window);
  } else {
    self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    NoteWindowGone(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    NoteWindowDpi(window, 0);
  }
  return self->HandleMessage(window, message, wparam, lparam);
}

// A child control of a standard class, with the font given.
HWND MakeControl(HWND parent, const wchar_t* control_class, const std::wstring& text, DWORD style, int id,
                 HFONT font);

}  // namespace vigilato::win32_shell
