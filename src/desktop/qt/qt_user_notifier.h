// The desktop's user notifier: errors in the program's message dialog, warnings in a standard warning
// box, both on the main thread whichever thread asks.
#pragma once

#include "platform/user_notifier.h"

namespace vigilato::qt_shell {

class QtUserNotifier : public UserNotifier {
 public:
  void ShowError(const std::string& message) override;
  void ShowWarning(const std::string& message) override;
};

}  // namespace vigilato::qt_shell
