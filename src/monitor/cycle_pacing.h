// How long the worker waits after a cycle. A busy cycle is followed at once by the next, so a backlog
// drains and a burst of changes goes out at full speed; a quiet one by the interval, stretched for a slow
// cycle; a failing one by the failure back-off.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "monitor/failure_backoff.h"

namespace vigilato {

class CyclePacing {
 public:
  // The interval a worker starts with, in milliseconds.
  static constexpr std::int32_t kIntervaloPadrao = 1000;
  // A quiet cycle is followed by a wait of at least this many times its own duration, so watching
  // takes a bounded share of the database server however large the station.
  static constexpr int kEsperaPorDuracao = 9;

  // The interval may be set from any thread; it counts from the next cycle's end.
  std::int32_t Interval() const { return interval_; }
  void SetInterval(std::int32_t milliseconds) { interval_ = milliseconds; }

  // Worker thread only: records how the cycle ended and returns the wait before the next one.
  std::chrono::milliseconds WaitAfterCycle(bool failed, bool busy, std::chrono::milliseconds duration);

 private:
  std::atomic<std::int32_t> interval_{kIntervaloPadrao};
  FailureBackoff backoff_;
};

}  // namespace vigilato
