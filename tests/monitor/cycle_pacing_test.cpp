// The wait after a cycle: none after a busy one, the interval (stretched for a slow cycle) after a quiet
// one, the back-off after a failing one.
#include "monitor/cycle_pacing.h"

#include <gtest/gtest.h>

namespace vigilato {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(CyclePacing, WaitsAsEachCycleEnded) {
  struct Case {
    const char* name;
    bool failed;
    bool busy;
    milliseconds duration;
    milliseconds wait;
  };
  const Case cases[] = {
      {"quiet and short: the interval", false, false, milliseconds(50), seconds(1)},
      {"quiet and slow: nine times its duration", false, false, milliseconds(400), milliseconds(3600)},
      {"busy: at once", false, true, milliseconds(400), milliseconds(0)},
      {"failing: the interval, as long as the first back-off", true, false, milliseconds(5), seconds(1)},
      {"failing again: the back-off doubles", true, true, milliseconds(5), seconds(2)},
      {"failing again: doubles again", true, false, milliseconds(5), seconds(4)},
      {"clean again: the interval, and the back-off starts over", false, false, milliseconds(5), seconds(1)},
      {"failing once more: the first back-off", true, false, milliseconds(5), seconds(1)},
  };
  CyclePacing pacing;  // one worker's cycles, in order: the back-off carries from one to the next
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pacing.WaitAfterCycle(c.failed, c.busy, c.duration), c.wait);
  }
}

TEST(CyclePacing, ALongerIntervalOutlastsTheBackOff) {
  CyclePacing pacing;
  pacing.SetInterval(10'000);
  EXPECT_EQ(pacing.WaitAfterCycle(true, false, milliseconds(5)), seconds(10));
  EXPECT_EQ(pacing.WaitAfterCycle(false, false, milliseconds(5)), seconds(10));
  EXPECT_EQ(pacing.WaitAfterCycle(false, true, milliseconds(5)), milliseconds(0));
}

}  // namespace
}  // namespace vigilato
