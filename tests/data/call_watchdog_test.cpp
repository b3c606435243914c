// The watchdog that ends calls which do not return in time, with a stand-in call: a wait that only the
// watchdog's cancel (or the test's deadline) ends.
#include "data/call_watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vigilato {
namespace {

using namespace std::chrono_literals;

// Far beyond the limits used here; a deadline against hanging, not a measure of speed.
constexpr auto kWatchdogDeadline = 30s;

// A call that waits until it is cancelled, and counts the cancels.
class HangingCall {
 public:
  CallWatchdog::Cancel Cancel() {
    return [this] {
      const std::lock_guard guard(lock_);
      ++cancels_;
      changed_.notify_all();
    };
  }

  // Waits until the cancel count reaches `count`; false when the deadline passes first.
  bool WaitForCancels(int count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, kWatchdogDeadline, [&] { return cancels_ >= count; });
  }

  int Cancels() const {
    const std::lock_guard guard(lock_);
    return cancels_;
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  int cancels_ = 0;
};

TEST(CallWatchdog, ACallThatDoesNotReturnIsCancelledOnceAndToldSo) {
  HangingCall call;
  CallWatchdog watchdog(50ms, call.Cancel());
  watchdog.Arm();
  ASSERT_TRUE(call.WaitForCancels(1)) << "the hanging call was never cancelled";
  std::this_thread::sleep_for(200ms);  // several limits more: the same call is not cancelled again
  EXPECT_EQ(call.Cancels(), 1);
  EXPECT_TRUE(watchdog.Disarm());
}

TEST(CallWatchdog, CallsThatReturnInTimeAreNeverCancelled) {
  HangingCall call;
  CallWatchdog watchdog(100ms, call.Cancel());
  for (int i = 0; i < 1000; ++i) {
    watchdog.Arm();
    EXPECT_FALSE(watchdog.Disarm());
  }
  std::this_thread::sleep_for(300ms);  // past the deadline of every call made
  EXPECT_EQ(call.Cancels(), 0);
}

TEST(CallWatchdog, TheCallAfterACancelledOneIsWatchedAfresh) {
  HangingCall call;
  CallWatchdog watchdog(50ms, call.Cancel());
  watchdog.Arm();
  ASSERT_TRUE(call.WaitForCancels(1));
  EXPECT_TRUE(watchdog.Disarm());
  watchdog.Arm();
  EXPECT_FALSE(watchdog.Disarm()) << "the next call returned in time";
  watchdog.Arm();
  ASSERT_TRUE(call.WaitForCancels(2)) << "a later hanging call was not cancelled";
  EXPECT_TRUE(watchdog.Disarm());
}

// The thread may sleep until the deadline of a call under a long limit; a call under a shorter limit
// set meanwhile must not wait for that.
TEST(CallWatchdog, AShortenedLimitActsOnTheNextCall) {
  HangingCall call;
  CallWatchdog watchdog(std::chrono::hours(1), call.Cancel());
  watchdog.Arm();
  std::this_thread::sleep_for(200ms);  // the thread goes to sleep until that call's deadline
  EXPECT_FALSE(watchdog.Disarm());
  watchdog.SetLimit(50ms);
  EXPECT_EQ(watchdog.Limit(), 50ms);
  watchdog.Arm();
  ASSERT_TRUE(call.WaitForCancels(1)) << "the call under the shorter limit was not cancelled";
  EXPECT_TRUE(watchdog.Disarm());
}

TEST(CallWatchdog, ACancelThatFailsStillTellsTheCall) {
  std::atomic<int> attempts = 0;
  CallWatchdog watchdog(20ms, [&] {
    ++attempts;
    throw std::runtime_error("the connection is already gone");
  });
  watchdog.Arm();
  const auto give_up = std::chrono::steady_clock::now() + kWatchdogDeadline;
  while (attempts == 0 && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(attempts, 1) << "no cancel was tried";
  EXPECT_TRUE(watchdog.Disarm());
  EXPECT_EQ(attempts, 1);
}

}  // namespace
}  // namespace vigilato
