// A user notifier that records the messages instead of showing them; installed for its scope.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/user_notifier.h"

namespace vigilato::testing {

class RecordingNotifier : public UserNotifier {
 public:
  RecordingNotifier();
  ~RecordingNotifier() override;
  RecordingNotifier(const RecordingNotifier&) = delete;
  RecordingNotifier& operator=(const RecordingNotifier&) = delete;

  void ShowError(const std::string& message) override;
  void ShowWarning(const std::string& message) override;

  std::vector<std::string> Errors() const;
  std::vector<std::string> Warnings() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;
  UserNotifier* previous_;
};

}  // namespace vigilato::testing
