// The wait after a failing monitoring cycle. With the database or the price service out of reach every
// step fails at once; without a wait the cycle would spin and fill the disk with log lines.
#pragma once

#include <chrono>

namespace vigilato {

class FailureBackoff {
 public:
  explicit FailureBackoff(std::chrono::milliseconds first_wait = std::chrono::seconds(1),
                          std::chrono::milliseconds longest_wait = std::chrono::seconds(30));

  // Records how a cycle ended and returns the wait before the next one: none after a clean cycle,
  // the first wait after the first failing one, doubling for each further failing one up to the
  // longest wait.
  std::chrono::milliseconds AfterCycle(bool failed);

 private:
  std::chrono::milliseconds first_wait_;
  std::chrono::milliseconds longest_wait_;
  std::chrono::milliseconds current_wait_{0};
};

}  // namespace vigilato
