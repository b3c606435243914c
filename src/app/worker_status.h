// What the worker has been doing, as the desktop shows it: the figures the worker hands over after each
// step and each cycle (on its own thread), read by the shells on the main thread as a snapshot. Thread-safe;
// no UI call is made from the worker.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "monitor/thread_monitora_preco.h"

namespace vigilato {

struct WorkerStatusSnapshot {
  using Time = std::chrono::system_clock::time_point;

  std::optional<Time> last_cycle;
  // Cycles in a row with a failing step, and when the next attempt starts while they fail.
  int consecutive_failed_cycles = 0;
  std::optional<Time> next_attempt;
  // Since when publishing has failed in every cycle; none while it works.
  std::optional<Time> publishing_failing_since;
  // The last error the worker logged, and when.
  std::optional<Time> last_error_time;
  std::string last_error;

  // The database connection as last seen; none before anyone looked.
  std::optional<bool> connected;
  // The last detection pass that ended: when, and how many items it examined.
  std::optional<Time> last_pass;
  std::size_t items_examined = 0;
  // The last request the service accepted: when, and how many products it carried.
  std::optional<Time> last_publication;
  std::size_t products_published = 0;
  // Rows still pending for this service, as the last publishing run counted them.
  std::optional<std::size_t> pending_rows;
  // Where the worker sends (the base address), once a publishing run has read it.
  std::string service_address;
  // Why this program's worker does not run at all: another process runs the station's worker (it
  // holds the worker guard, platform/worker_guard.h). Empty when it may run.
  std::string worker_refused;
  // Where the worker runs in the Windows service and this program is its view: the service's state in
  // the program's words, told in place of the worker's. Empty otherwise.
  std::string service_state;
};

class WorkerStatusBoard {
 public:
  // The worker's report after a cycle, on the worker's thread.
  void RecordCycle(const TThreadMonitoraPreco::CycleReport& report, WorkerStatusSnapshot::Time now);
  // The worker's report after a step, on the worker's thread.
  void RecordStep(const TThreadMonitoraPreco::StepReport& report, WorkerStatusSnapshot::Time now);
  // The connection as the main thread found it (at start-up, after the configuration dialog), while
  // the worker is paused.
  void RecordConnection(bool connected);
  // This program may not run the worker, and why (see WorkerStatusSnapshot::worker_refused).
  void RecordWorkerRefused(std::string why);
  WorkerStatusSnapshot Snapshot() const;

 private:
  mutable std::mutex lock_;
  WorkerStatusSnapshot snapshot_;
};

}  // namespace vigilato
