// A modal loop of the program's own: while a dialog is open, the other windows of the main thread are
// disabled and the thread serves messages until the dialog says it is done.
#pragma once

#include <windows.h>

namespace vigilato::win32_shell {

enum class DialogKeys {
  Navigation,  // Tab and the arrows move between the dialog's controls (IsDialogMessage)
  Raw,         // every key goes to the window that has the focus, as it is
};

// Serves messages until `done` is true. A WM_QUIT that arrives meanwhile ends the loop and is posted
// again for the thread's own loop.
void RunModalLoop(HWND dialog, const bool& done, DialogKeys keys);

}  // namespace vigilato::win32_shell
