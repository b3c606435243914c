// What the worker has been doing, as the desktop shows it: a snapshot the worker hands over after each
// cycle (on its own thread), read by the shells on the main thread. Thread-safe; no UI call is made
// from the worker.
#pragma once

#include <chrono>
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
};

class WorkerStatusBoard {
 public:
  // The worker's report after a cycle, on the worker's thread.
  void RecordCycle(const TThreadMonitoraPreco::CycleReport& report, WorkerStatusSnapshot::Time now);
  WorkerStatusSnapshot Snapshot() const;

 private:
  mutable std::mutex lock_;
  WorkerStatusSnapshot snapshot_;
};

}  // namespace vigilato
