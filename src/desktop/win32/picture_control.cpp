/*
 * Implements a child window that shows one picture resource and can act as a button. Each window
 * owns a heap-allocated state, handed over through the creation parameter, kept in the window's
 * user data and deleted with the window. Painting asks the parent for a background brush, works
 * out where the picture lies and decodes it again only when its size has changed. Mouse clicks and
 * BM_CLICK both end in the same WM_COMMAND to the parent.
 */
#include "desktop/win32/picture_control.h"

#include <algorithm>
#include <memory>

#include "desktop/win32/picture.h"
#include "desktop/win32/shell_object_count.h"
#include "desktop/win32/win32_window.h"

namespace vigilato::win32_shell {
namespace {

constexpr const wchar_t* kWindowClass = L"VigilatoPicture";

struct PictureState {
  int resource = 0;
  PicturePlacement placement = PicturePlacement::Centred;
  bool clickable = false;
  // Set from a button press on a clickable control until the button is let go.
  bool pressed = false;
  Picture drawn;  // kept at the size last drawn
};

// Null until WM_NCCREATE has stored the state and again after WM_NCDESTROY, so callers check it.
PictureState* StateOf(HWND control) {
  return reinterpret_cast<PictureState*>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

RECT PlacedRect(HWND control, const PictureState& state) {
  RECT area{};
  GetClientRect(control, &area);
  if (state.placement == PicturePlacement::Stretched) return area;
  const int dpi = WindowDpi(control);
  const SIZE own = DesignedPictureSize(state.resource);
  int width = ScaleToDpi(own.cx, dpi);
  int height = ScaleToDpi(own.cy, dpi);
  // A picture that cannot be decoded has the size 0 x 0, which must not become a divisor.
  if (state.placement == PicturePlacement::Proportional && width > 0 && height > 0) {
    // The smaller ratio makes both sides fit: 100 x 50 in an area of 300 x 100 gives 3 and 2, so
    // the picture becomes 200 x 100 and lies at left 50, top 0.
    const double factor =
        std::min(static_cast<double>(area.right) / width, static_cast<double>(area.bottom) / height);
    width = static_cast<int>(width * factor);
    height = static_cast<int>(height * factor);
  }
  // Negative when a centred picture is larger than the control: 40 wide in an area of 30 starts at
  // -5 and is cut on both sides.
  const int left = (area.right - width) / 2;
  const int top = (area.bottom - height) / 2;
  return RECT{left, top, left + width, top + height};
}

void Paint(HWND control, PictureState& state) {
  const PaintDc paint(control);
  HDC dc = paint.Get();
  RECT area{};
  GetClientRect(control, &area);
  HWND parent = GetParent(control);
  auto background = reinterpret_cast<HBRUSH>(SendMessageW(
      parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  // Fills the whole client area, because WM_ERASEBKGND paints nothing.
  FillRect(dc, &area, background != nullptr ? background : GetSysColorBrush(COLOR_BTNFACE));
  const RECT placed = PlacedRect(control, state);
  const int width = placed.right - placed.left;
  const int height = placed.bottom - placed.top;
  // Decoding and scaling are repeated only for a new size. A failed picture reports 0 x 0, so the
  // next paint tries it again.
  if (state.drawn.Width() != width || state.drawn.Height() != height)
    state.drawn = Picture(state.resource, width, height);
  state.drawn.Draw(dc, placed.left, placed.top);
}

void TellParentOfClick(HWND control) {
  const int id = GetDlgCtrlID(control);
  // Returns only after the parent has handled the click. The window procedure does not touch the
  // state afterwards, as the parent may have destroyed the control meanwhile.
  SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

LRESULT CALLBACK PictureWindowProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
  PictureState* state = StateOf(control);
  switch (message) {
    case WM_NCCREATE:
      NoteWindowMade();
      SetWindowLongPtrW(control, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
      return DefWindowProcW(control, message, wparam, lparam);
    case WM_NCDESTROY:
      NoteWindowGone(control);
      delete state;
      // Cleared so that a later look-up finds null and not the deleted state.
      SetWindowLongPtrW(control, GWLP_USERDATA, 0);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased; filling it only in Paint avoids flicker.
      return 1;
    case WM_PAINT:
      if (state != nullptr) Paint(control, *state);
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_SETCURSOR:
      if (state != nullptr && state->clickable) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
      if (state != nullptr && state->clickable) {
        state->pressed = true;
        // With the capture, the release of the button arrives here even when the pointer has left
        // the control.
        SetCapture(control);
      }
      return 0;
    case WM_LBUTTONUP:
      if (state != nullptr && state->pressed) {
        state->pressed = false;
        ReleaseCapture();
        RECT area{};
        GetClientRect(control, &area);
        // The casts keep the sign: a release 5 pixels left of the control arrives as 0xFFFB and
        // must read as -5, not 65531.
        const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        // Letting go outside the control cancels the click.
        if (PtInRect(&area, at)) TellParentOfClick(control);
      }
      return 0;
    case BM_CLICK:
      if (state != nullptr && state->clickable) TellParentOfClick(control);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(control, message, wparam, lparam);
}

}  // namespace

HWND MakePictureControl(HWND parent, int id, int resource, PicturePlacement placement, bool clickable) {
  RegisterWindowClass(kWindowClass, PictureWindowProc, nullptr);
  auto state = std::make_unique<PictureState>();
  state->resource = resource;
  state->placement = placement;
  state->clickable = clickable;
  // Made without a size and hidden; placing and showing it is left to the caller.
  HWND control =
      CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ProgramInstance(), state.get());
  // The window now owns the state and deletes it in WM_NCDESTROY.
  if (control != nullptr) state.release();
  return control;
}

int PictureResource(HWND control) {
  wchar_t name[32] = {};
  GetClassNameW(control, name, 32);
  // Another class may keep something else in its user data, so the class is checked before that is
  // read as a state.
  if (lstrcmpW(name, kWindowClass) != 0) return 0;
  const PictureState* state = StateOf(control);
  return state != nullptr ? state->resource : 0;
}

RECT PictureRect(HWND control) {
  const PictureState* state = StateOf(control);
  return state != nullptr ? PlacedRect(control, *state) : RECT{};
}

}  // namespace vigilato::win32_shell
