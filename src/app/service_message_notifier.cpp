#include "app/service_message_notifier.h"

#include <chrono>

#include "log/daily_log.h"

namespace vigilato {

void ServiceMessageNotifier::ShowError(const std::string& message) {
  Keep(ServiceMessage::Kind::kError, message);
}

void ServiceMessageNotifier::ShowWarning(const std::string& message) {
  Keep(ServiceMessage::Kind::kWarning, message);
}

void ServiceMessageNotifier::Keep(ServiceMessage::Kind kind, const std::string& text) {
  // In the log too: with nobody logged on, the log is where the technician finds it.
  GravaLog("Mensagem para o usuário: " + text);
  const std::lock_guard guard(lock_);
  messages_.push_back({++last_number_, kind, std::chrono::system_clock::now(), text});
  while (messages_.size() > kServiceStatusMessagesKept) messages_.pop_front();
}

std::vector<ServiceMessage> ServiceMessageNotifier::Messages() const {
  const std::lock_guard guard(lock_);
  return {messages_.begin(), messages_.end()};
}

}  // namespace vigilato
