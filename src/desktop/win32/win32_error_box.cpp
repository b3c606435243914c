// The error box the model declares, drawn by Windows.
#include "app/error_box.h"

#include <windows.h>

#include "desktop/win32/win32_main_thread.h"
#include "desktop/win32/win32_text.h"

namespace vigilato {

void ShowErrorBox(const std::string& message) {
  // Once the session ends, a box would hold it up until a person closed it.
  if (win32_shell::SessionEnding()) return;
  MessageBoxW(GetActiveWindow(), win32_shell::Widen(message).c_str(),
              win32_shell::Widen(kErrorBoxTitle).c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace vigilato
