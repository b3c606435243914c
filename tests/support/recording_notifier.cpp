/*
 * Collects the errors and warnings raised while it is installed as the user notifier, under one
 * mutex so that threads may report at once.
 */
#include "support/recording_notifier.h"

namespace vigilato::testing {

RecordingNotifier::RecordingNotifier() : previous_(InstallUserNotifier(this)) {}

// Nested recorders must end in reverse order, or a dead one is put back.
RecordingNotifier::~RecordingNotifier() { InstallUserNotifier(previous_); }

void RecordingNotifier::ShowError(const std::string& message) {
  const std::lock_guard guard(lock_);
  errors_.push_back(message);
}

void RecordingNotifier::ShowWarning(const std::string& message) {
  const std::lock_guard guard(lock_);
  warnings_.push_back(message);
}

std::vector<std::string> RecordingNotifier::Errors() const {
  const std::lock_guard guard(lock_);
  return errors_;
}

std::vector<std::string> RecordingNotifier::Warnings() const {
  const std::lock_guard guard(lock_);
  return warnings_;
}

}  // namespace vigilato::testing
