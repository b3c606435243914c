/*
 * Passes errors to ExibeMensagemErro and shows warnings in a system message box opened on the main
 * thread.
 */
#include "desktop/win32/win32_user_notifier.h"

#include <windows.h>

#include "desktop/win32/message_dialog.h"
#include "desktop/win32/win32_main_thread.h"
#include "desktop/win32/win32_text.h"

namespace vigilato::win32_shell {

void Win32UserNotifier::ShowError(const std::string& message) { ExibeMensagemErro(message); }

void Win32UserNotifier::ShowWarning(const std::string& message) {
  RunOnMainThreadAndWait([message] {
    // With no owner window given, MB_TASKMODAL is what disables the thread's other top-level
    // windows meanwhile.
    MessageBoxW(nullptr, Widen(message).c_str(), Widen(kWarningTitle).c_str(),
                MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_SETFOREGROUND);
  });
}

}  // namespace vigilato::win32_shell
