/*
 * Feeds FailureBackoff the outcome of one cycle after another and checks the wait it returns for
 * each.
 */
#include "monitor/failure_backoff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace vigilato {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(FailureBackoff, DoublesFromOneSecondUpToThirtyAndResetsAfterACleanCycle) {
  FailureBackoff backoff;
  struct Step {
    bool failed;
    milliseconds expected;
  };
  // The steps share one object, so each wait depends on those before it: after 16 seconds doubling
  // would give 32, which is cut to 30, and one clean cycle brings the next failure back to 1.
  const std::vector<Step> steps = {
      {false, seconds(0)}, {true, seconds(1)},  {true, seconds(2)},  {true, seconds(4)},
      {true, seconds(8)},  {true, seconds(16)}, {true, seconds(30)}, {true, seconds(30)},
      {false, seconds(0)}, {true, seconds(1)},  {false, seconds(0)}, {false, seconds(0)},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(backoff.AfterCycle(steps[i].failed), steps[i].expected) << "cycle " << i;
  }
}

TEST(FailureBackoff, LongestWaitIsNeverBelowTheFirst) {
  // The first wait is 500 ms and the longest 100 ms; the larger wins, so the wait stays at 500.
  FailureBackoff backoff(milliseconds(500), milliseconds(100));
  EXPECT_EQ(backoff.AfterCycle(true), milliseconds(500));
  EXPECT_EQ(backoff.AfterCycle(true), milliseconds(500));
}

}  // namespace
}  // namespace vigilato
