/*
 * Keeps one process-wide notifier pointer and falls back to a writer on standard error while that
 * pointer is null.
 */
#include "platform/user_notifier.h"

#include <atomic>
#include <iostream>

namespace vigilato {
namespace {

class StandardErrorNotifier : public UserNotifier {
 public:
  void ShowError(const std::string& message) override { std::cerr << "Erro: " << message << '\n'; }
  void ShowWarning(const std::string& message) override { std::cerr << "Aviso: " << message << '\n'; }
};

StandardErrorNotifier& DefaultNotifier() {
  static StandardErrorNotifier notifier;
  return notifier;
}

std::atomic<UserNotifier*> installed{nullptr};

}  // namespace

UserNotifier& CurrentUserNotifier() {
  // Loaded once, so the null test and the dereference see the same pointer even if another thread
  // swaps it.
  UserNotifier* notifier = installed.load();
  return notifier != nullptr ? *notifier : DefaultNotifier();
}

UserNotifier* InstallUserNotifier(UserNotifier* notifier) { return installed.exchange(notifier); }

}  // namespace vigilato
