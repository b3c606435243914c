/*
 * Works out the next wait from the last one, which a clean cycle clears to zero.
 */
#include "monitor/failure_backoff.h"

#include <algorithm>

namespace vigilato {

// A longest wait shorter than the first is raised to it.
FailureBackoff::FailureBackoff(std::chrono::milliseconds first_wait, std::chrono::milliseconds longest_wait)
    : first_wait_(first_wait), longest_wait_(std::max(first_wait, longest_wait)) {}

std::chrono::milliseconds FailureBackoff::AfterCycle(bool failed) {
  if (!failed) {
    current_wait_ = std::chrono::milliseconds::zero();
  } else if (current_wait_ == std::chrono::milliseconds::zero()) {
    current_wait_ = first_wait_;
  } else {
    // With the defaults the waits run 1, 2, 4, 8, 16 and then 30 seconds, as 32 is cut.
    current_wait_ = std::min(current_wait_ * 2, longest_wait_);
  }
  return current_wait_;
}

}  // namespace vigilato
