/*
 * Picks the wait between two cycles, a failure taking precedence over a busy cycle.
 */
#include "monitor/cycle_pacing.h"

#include <algorithm>

namespace vigilato {

std::chrono::milliseconds CyclePacing::WaitAfterCycle(bool failed, bool busy,
                                                      std::chrono::milliseconds duration) {
  // Called after clean cycles too, which is what resets the back-off.
  const std::chrono::milliseconds backoff = backoff_.AfterCycle(failed);
  const std::chrono::milliseconds interval{Interval()};
  if (failed) return std::max(interval, backoff);
  if (busy) return std::chrono::milliseconds::zero();
  // At an interval of 1000 ms, a 200 ms cycle waits 1800 ms and a 50 ms one 1000 ms.
  return std::max(interval, duration * kEsperaPorDuracao);
}

}  // namespace vigilato
