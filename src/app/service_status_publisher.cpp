/*
 * Gathers the worker's state, its figures and the kept messages into one status and replaces the
 * file with it. PublishIfDue compares the present state and newest message with what the last
 * Publish remembered, and calls it only when one differs or the interval has passed.
 */
#include "app/service_status_publisher.h"

#include <utility>

#include "app/service_message_notifier.h"
#include "app/worker_host.h"
#include "log/daily_log.h"
#include "platform/atomic_file.h"

namespace vigilato {

ServiceStatusPublisher::ServiceStatusPublisher(std::filesystem::path file, unsigned long process_id)
    : file_(std::move(file)), process_id_(process_id) {}

bool ServiceStatusPublisher::PublishIfDue(const UnattendedHost& host, const ServiceMessageNotifier& messages,
                                          Time now, SteadyTime steady_now) {
  const std::vector<ServiceMessage> kept = messages.Messages();
  // The number is compared, not the count: once the list is full, a new message pushes out an old
  // one and the count stays the same.
  const std::uint64_t newest = kept.empty() ? 0 : kept.back().number;
  const bool due = !last_written_ || steady_now - *last_written_ >= kServiceStatusInterval ||
                   last_state_ != host.CurrentState() || newest != last_message_;
  return due && Publish(host, messages, now, steady_now);
}

bool ServiceStatusPublisher::Publish(const UnattendedHost& host, const ServiceMessageNotifier& messages,
                                     Time now, SteadyTime steady_now) {
  ServiceStatus status;
  status.process_id = process_id_;
  status.sequence = ++sequence_;
  status.written = now;
  status.worker_state = host.CurrentState();
  status.snapshot = host.Host().Status().Snapshot();
  status.messages = messages.Messages();
  // Remembered before the write and whatever its result, so a failed write is tried again after
  // the interval, not at each call.
  last_written_ = steady_now;
  last_state_ = status.worker_state;
  last_message_ = status.messages.empty() ? 0 : status.messages.back().number;
  const std::string error = ReplaceFileAtomically(file_, SerializeServiceStatus(status));
  if (!error.empty() && !failing_) {
    GravaLog("Erro ao gravar o estado do serviço em " + file_.string() + ": " + error);
  }
  // A success clears this, so a later failure is logged anew.
  failing_ = !error.empty();
  return !failing_;
}

}  // namespace vigilato
