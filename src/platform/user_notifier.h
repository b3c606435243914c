// The user-notification port: the core never shows UI itself. The desktop layer installs a notifier
// that shows the program's error dialog or a warning box on the main thread (a call from another thread
// waits until the user has closed it); tests install a recorder.
#pragma once

#include <string>

namespace vigilato {

class UserNotifier {
 public:
  virtual ~UserNotifier() = default;
  // The program's error dialog, modal.
  virtual void ShowError(const std::string& message) = 0;
  // A standard warning box with one OK button.
  virtual void ShowWarning(const std::string& message) = 0;
};

// The notifier in use; before one is installed, messages go to the standard error stream.
UserNotifier& CurrentUserNotifier();

// Installs `notifier` (not owned; nullptr restores the default) and returns the previous one.
UserNotifier* InstallUserNotifier(UserNotifier* notifier);

}  // namespace vigilato
