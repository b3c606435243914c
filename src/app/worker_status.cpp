/*
 * Folds the worker's cycle and step reports into one snapshot, under one mutex, so a reader's copy
 * never shows a report half applied. Step reports bring the connection, detection and publishing
 * figures; cycle reports bring the failure streaks and the next attempt. What a report does not
 * carry keeps its earlier value, so the fields of one snapshot may date from different moments.
 */
#include "app/worker_status.h"

#include <utility>

namespace vigilato {

void WorkerStatusBoard::RecordCycle(const TThreadMonitoraPreco::CycleReport& report,
                                    WorkerStatusSnapshot::Time now) {
  const bool failed = report.monitorar_precos_failed || report.envia_atualizacoes_failed;
  const std::lock_guard guard(lock_);
  snapshot_.last_cycle = now;
  if (failed) {
    ++snapshot_.consecutive_failed_cycles;
    // With a failure at 12:00:00 and a wait of 30 s, the next attempt reads 12:00:30.
    snapshot_.next_attempt = now + report.next_wait;
  } else {
    snapshot_.consecutive_failed_cycles = 0;
    snapshot_.next_attempt.reset();
  }
  if (report.envia_atualizacoes_failed) {
    // Only the first failure of a streak sets the time: failures at 10:00 and 10:05 leave 10:00.
    if (!snapshot_.publishing_failing_since) snapshot_.publishing_failing_since = now;
  } else {
    snapshot_.publishing_failing_since.reset();
  }
  // A good cycle does not clear the last error; it stays until a newer one replaces it.
  if (!report.error_text.empty()) {
    snapshot_.last_error = report.error_text;
    snapshot_.last_error_time = now;
  }
}

void WorkerStatusBoard::RecordStep(const TThreadMonitoraPreco::StepReport& report,
                                   WorkerStatusSnapshot::Time now) {
  const std::lock_guard guard(lock_);
  snapshot_.connected = report.connected;
  if (report.failed) {
    snapshot_.last_error = report.error_text;
    snapshot_.last_error_time = now;
  }
  if (report.step == TThreadMonitoraPreco::Step::MonitorarPrecos) {
    // A failed pass keeps the time and item count of the last one that ended well.
    if (report.failed) return;
    snapshot_.last_pass = now;
    snapshot_.items_examined = report.detection.items_examined;
    return;
  }
  // Reached by a failed publishing step too, so whatever it found out before failing is still
  // recorded.
  const PublishingOutcome& publishing = report.publishing;
  if (!publishing.service_address.empty()) snapshot_.service_address = publishing.service_address;
  if (publishing.pending_rows) snapshot_.pending_rows = publishing.pending_rows;
  if (publishing.products_accepted > 0) {
    snapshot_.last_publication = now;
    snapshot_.products_published = publishing.products_accepted;
  }
}

void WorkerStatusBoard::RecordConnection(bool connected) {
  const std::lock_guard guard(lock_);
  snapshot_.connected = connected;
}

void WorkerStatusBoard::RecordWorkerRefused(std::string why) {
  const std::lock_guard guard(lock_);
  snapshot_.worker_refused = std::move(why);
}

WorkerStatusSnapshot WorkerStatusBoard::Snapshot() const {
  const std::lock_guard guard(lock_);
  return snapshot_;
}

}  // namespace vigilato
