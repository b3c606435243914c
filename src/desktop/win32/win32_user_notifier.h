// The desktop's user notifier: errors in the program's message dialog, warnings in a standard warning
// box, both on the main thread whichever thread asks (the asking thread waits until the user closed it).
#pragma once

#include "platform/user_notifier.h"

namespace vigilato::win32_shell {

class Win32UserNotifier : public UserNotifier {
 public:
  static constexpr const char* kWarningTitle = "Aviso";
  void ShowError(const std::string& message) override;
  void ShowWarning(const std::string& message) override;
};

}  // namespace vigilato::win32_shell
