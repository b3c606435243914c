/*
 * Gives the shell's windows their scaling, fonts, measuring, placing and message helpers. Sizes
 * come in as design pixels, and WindowDpi supplies the resolution by which ScaleToDpi and
 * UnscaleFromDpi convert them. A resolution recorded with NoteWindowDpi sits on the top-level
 * window as a property and takes precedence over what the system reports, so it has to be recorded
 * before children are placed for it. Outer sizes pass through OuterRect, and both centring
 * functions end in CentreOn.
 */
#include "desktop/win32/win32_window.h"

#include <algorithm>

#include "desktop/win32/win32_text.h"

namespace vigilato::win32_shell {

HINSTANCE ProgramInstance() { return GetModuleHandleW(nullptr); }

namespace {

constexpr const wchar_t* kDpiProperty = L"VigilatoDpi";

}  // namespace

void NoteWindowDpi(HWND window, int dpi) {
  if (dpi > 0) {
    // The number itself is stored in place of a handle, so nothing needs freeing. ObjectWindowProc
    // passes 0 at WM_NCDESTROY, as a property must be removed before its window is gone.
    SetPropW(window, kDpiProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dpi)));
  } else {
    RemovePropW(window, kDpiProperty);
  }
}

void SetChildrenFont(HWND window, HFONT font) {
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

int WindowDpi(HWND window) {
  if (window != nullptr) {
    // GA_ROOT follows parents and not owners: a child reads its top-level window's value, while an
    // owned dialog has its own.
    HWND top = GetAncestor(window, GA_ROOT);
    const auto told = reinterpret_cast<INT_PTR>(GetPropW(top != nullptr ? top : window, kDpiProperty));
    if (told > 0) return static_cast<int>(told);
  }
  // GetDpiForWindow exists from Windows 10 on; older systems have one resolution for every monitor.
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  // Looked up at run time, because a direct import would stop the program from loading on systems
  // without the function.
  static const auto get_dpi_for_window = reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi_for_window != nullptr && window != nullptr) {
    if (const UINT dpi = get_dpi_for_window(window); dpi != 0) return static_cast<int>(dpi);
  }
  // Reached without a window too, or when the system gives 0: the screen's own resolution serves,
  // then kDesignDpi.
  const ScreenDc screen;
  const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSY);
  return dpi > 0 ? dpi : kDesignDpi;
}

// MulDiv rounds to the nearest whole number and keeps a 64-bit product: 15 design pixels at 120
// dpi are 18.75, so 19.
int ScaleToDpi(int design_pixels, int dpi) { return MulDiv(design_pixels, dpi, kDesignDpi); }

// The 19 pixels at 120 dpi come back as 15.2, so 15. A dpi of 0 would give -1.
int UnscaleFromDpi(int pixels, int dpi) { return MulDiv(pixels, kDesignDpi, dpi); }

namespace {

HFONT CountedFont(HFONT font) {
  // A failed creation returns null and must not be counted, or the tally would exceed the fonts
  // that exist.
  if (font != nullptr) NoteMade(ShellObject::kFont);
  return font;
}

}  // namespace

HFONT MakePointFont(const wchar_t* face, int points, bool bold, int dpi) {
  // A point is 1/72 inch, so 9 points at 96 dpi give 12 pixels. The minus sign asks for character
  // height, without the internal leading that a positive cell height includes.
  return CountedFont(CreateFontW(-MulDiv(points, dpi, 72), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                                 FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face));
}

HFONT MakePixelFont(const wchar_t* face, int pixels, int dpi) {
  return CountedFont(CreateFontW(-ScaleToDpi(pixels, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, face));
}

SIZE MeasureText(HFONT font, const std::wstring& text) {
  const ScreenDc screen;
  // A font still selected into a device context cannot be deleted, so the previous one is put back
  // after measuring.
  HGDIOBJ previous = SelectObject(screen.Get(), font);
  RECT area{0, 0, 0, 0};
  // An empty text still takes the height of one line.
  const std::wstring measured = text.empty() ? L" " : text;
  DrawTextW(screen.Get(), measured.c_str(), static_cast<int>(measured.size()), &area,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(screen.Get(), previous);
  if (text.empty()) area.right = area.left;
  return SIZE{area.right - area.left, area.bottom - area.top};
}

std::wstring WindowTextUtf16(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // GetWindowTextW also writes a terminator, so room for one more character is made and cut off
  // afterwards.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string WindowTextUtf8(HWND window) { return Narrow(WindowTextUtf16(window)); }

void SetWindowTextUtf8(HWND window, const std::string& text) { SetWindowTextW(window, Widen(text).c_str()); }

namespace {

// The outer rectangle of a window whose client area is `width` x `height` pixels at `dpi`.
RECT OuterRect(HWND window, int width, int height, int dpi) {
  // The frame extends the rectangle to negative left and top, so callers must take differences,
  // not right and bottom alone. FALSE below means no menu bar is allowed for.
  RECT area{0, 0, width, height};
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  // The frame at the window's own resolution (Windows 10 on; Windows 7 has one resolution for all).
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi = reinterpret_cast<AdjustForDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjust_for_dpi != nullptr) {
    adjust_for_dpi(&area, style, FALSE, ex_style, static_cast<UINT>(dpi));
  } else {
    AdjustWindowRectEx(&area, style, FALSE, ex_style);
  }
  return area;
}

}  // namespace

void SetClientSize(HWND window, int width, int height) {
  const int dpi = WindowDpi(window);
  const RECT area = OuterRect(window, ScaleToDpi(width, dpi), ScaleToDpi(height, dpi), dpi);
  SetWindowPos(window, nullptr, 0, 0, area.right - area.left, area.bottom - area.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int FrameWidth(HWND window) {
  const int dpi = WindowDpi(window);
  const RECT area = OuterRect(window, 0, 0, dpi);
  return UnscaleFromDpi(area.right - area.left, dpi);
}

SIZE ClientSizeInDesignPixels(HWND window) {
  RECT area{};
  GetClientRect(window, &area);
  const int dpi = WindowDpi(window);
  return SIZE{UnscaleFromDpi(area.right, dpi), UnscaleFromDpi(area.bottom, dpi)};
}

void PlaceChild(HWND child, int x, int y, int width, int height) {
  // Read through the child's top-level window, so the child must already have its parent.
  const int dpi = WindowDpi(child);
  SetWindowPos(child, nullptr, ScaleToDpi(x, dpi), ScaleToDpi(y, dpi), ScaleToDpi(width, dpi),
               ScaleToDpi(height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

RECT WorkAreaOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

void CentreOn(HWND window, const RECT& around, const RECT& work) {
  RECT outer{};
  GetWindowRect(window, &outer);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  int left = around.left + (around.right - around.left - width) / 2;
  int top = around.top + (around.bottom - around.top - height) / 2;
  // Applying the left limit last keeps the left edge in view when the window is wider than the
  // work area. With a work area from 0 to 1920, an owner from 1700 to 1900 and a width of 400, the
  // centred left of 1600 is cut to 1520.
  left = std::max(static_cast<int>(work.left), std::min(left, static_cast<int>(work.right) - width));
  top = std::max(static_cast<int>(work.top), std::min(top, static_cast<int>(work.bottom) - height));
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CALLBACK FindMainWindow(HWND window, LPARAM found) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (lstrcmpW(name, kMainWindowClass) != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

void CentreOnScreen(HWND window) {
  const RECT work = WorkAreaOf(window);
  CentreOn(window, work, work);
}

void CentreOnOwner(HWND window, HWND owner) {
  // A minimised window's rectangle lies off the screen, so such an owner counts as not shown.
  const bool owner_shown = owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner);
  const RECT work = WorkAreaOf(owner_shown ? owner : window);
  RECT around = work;
  if (owner_shown) GetWindowRect(owner, &around);
  CentreOn(window, around, work);
}

HWND ProgramMainWindow() {
  HWND found = nullptr;
  // Only the calling thread's windows are searched, so this must run on the thread that made the
  // main window.
  EnumThreadWindows(GetCurrentThreadId(), FindMainWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

namespace {

struct BlockingDialogSearch {
  HWND owner;
  HWND dialog;
};

// The enabled window the owner's thread shows and the owner owns: the modal dialog it waits on. A named
// function, since only it has the calling convention 32-bit Windows expects of a callback.
BOOL CALLBACK FindBlockingDialog(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<BlockingDialogSearch*>(context);
  if (GetWindow(window, GW_OWNER) != search->owner || !IsWindowEnabled(window) || !IsWindowVisible(window))
    return TRUE;
  search->dialog = window;
  return FALSE;
}

}  // namespace

void BringBlockingDialogForward(HWND owner) {
  // A modal dialog keeps its owner disabled, so an enabled owner has nothing to bring forward.
  if (IsWindowEnabled(owner)) return;
  BlockingDialogSearch search{owner, nullptr};
  EnumThreadWindows(GetWindowThreadProcessId(owner, nullptr), FindBlockingDialog,
                    reinterpret_cast<LPARAM>(&search));
  if (search.dialog != nullptr) SetForegroundWindow(search.dialog);
}

bool AnswerScalingAndNavigation(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                const std::function<void(int dpi, const RECT& suggested)>& dpi_changed) {
  if (message == WM_DPICHANGED) {
    // The suggested rectangle is valid only during this message, so dpi_changed must not keep the
    // reference.
    dpi_changed(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
    return true;
  }
  if (message != WM_NEXTDLGCTL) return false;
  // A nonzero low word of lparam means wparam is the control's handle; otherwise wparam is a
  // direction, 0 for next and nonzero for previous.
  HWND next = LOWORD(lparam) != 0 ? reinterpret_cast<HWND>(wparam)
                                  : GetNextDlgTabItem(window, GetFocus(), wparam != 0 ? TRUE : FALSE);
  if (next != nullptr) SetFocus(next);
  return true;
}

HWND FirstTabStop(HWND window) {
  // Children come in z-order, which is also the order tabbing follows.
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
    if ((style & WS_TABSTOP) != 0 && IsWindowVisible(child) && IsWindowEnabled(child)) return child;
  }
  return nullptr;
}

COLORREF ToColorRef(const Colour& colour) {
  return RGB(static_cast<BYTE>(colour.red), static_cast<BYTE>(colour.green), static_cast<BYTE>(colour.blue));
}

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  // A second call with a known name changes nothing: the first procedure and background stay in
  // force.
  if (GetClassInfoExW(ProgramInstance(), name, &existing)) return;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = ProgramInstance();
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = background;
  window_class.lpszClassName = name;
  RegisterClassExW(&window_class);
}

HWND MakeControl(HWND parent, const wchar_t* control_class, const std::wstring& text, DWORD style, int id,
                 HFONT font) {
  // The control starts with no size at the origin, to be laid out later, as by PlaceChild. For a
  // child window the menu parameter carries its identifier.
  HWND control = CountSystemClassWindow(
      CreateWindowExW(0, control_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ProgramInstance(), nullptr));
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

}  // namespace vigilato::win32_shell
