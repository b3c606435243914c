#include "desktop/win32/win32_error_box.h"

#include <windows.h>

#include "desktop/win32/win32_text.h"

namespace vigilato {

void ShowErrorBox(const std::string& message) {
  MessageBoxW(GetActiveWindow(), Widen(message).c_str(), Widen(kErrorBoxTitle).c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace vigilato
