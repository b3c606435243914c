// A picture as a child window: the stand-in for the form images and image buttons of the program's
// dialogs. It draws its picture over the background its parent gives for static controls
// (WM_CTLCOLORSTATIC), never takes the keyboard focus, and, when clickable, tells its parent of a click
// (mouse, or BM_CLICK sent to it) as WM_COMMAND with BN_CLICKED and its control id.
#pragma once

#include <windows.h>

namespace vigilato::win32_shell {

enum class PicturePlacement {
  Centred,       // its own size, centred in the control
  Stretched,     // fills the control
  Proportional,  // as large as fits, aspect ratio kept, centred
};

HWND MakePictureControl(HWND parent, int id, int resource, PicturePlacement placement, bool clickable);

// The resource a picture control shows (0 for another window).
int PictureResource(HWND control);

// Where the picture lies in the control, in the control's pixels.
RECT PictureRect(HWND control);

}  // namespace vigilato::win32_shell
