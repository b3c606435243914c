// The user notifier of a host that no one sees, the Windows service: what the worker would show the user
// (its error dialog, a warning box) is kept, numbered, for the status the service publishes, and the
// desktop program shows it to the logged-on user. It never opens a window and never waits: a service's
// window would be on a desktop nobody sees, and a worker waiting for it to be closed would wait for ever.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/service_status_file.h"
#include "platform/user_notifier.h"

namespace vigilato {

class ServiceMessageNotifier : public UserNotifier {
 public:
  void ShowError(const std::string& message) override;
  void ShowWarning(const std::string& message) override;

  // The newest messages (at most kServiceStatusMessagesKept), oldest first.
  std::vector<ServiceMessage> Messages() const;

 private:
  void Keep(ServiceMessage::Kind kind, const std::string& text);

  mutable std::mutex lock_;
  std::deque<ServiceMessage> messages_;
  std::uint64_t last_number_ = 0;
};

}  // namespace vigilato
