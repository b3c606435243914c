/*
 * Exercises a gate at which a worker thread stops at its own safe points while another thread asks
 * for pause, resume or stop. The worker calls Pass(), which blocks while the gate is paused and
 * returns true after a resume and false after a stop. The test body plays the controller, and
 * WaitUntilPaused and SignalFlag fix the order of events between the two threads. A new gate is
 * already paused, so tests that need a running worker call Resume() first.
 */
#include "monitor/pause_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "support/signal_flag.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;

constexpr auto kGatePatience = 20s;  // far beyond anything a passing run needs

// Records the callback's reports in order.
class Reports {
 public:
  // The returned function holds a pointer to this object, so it must not be called once the
  // Reports is gone.
  PauseGate::PausedCallback Callback() {
    return [this](bool paused) {
      const std::lock_guard guard(lock_);
      seen_.push_back(paused);
    };
  }
  std::vector<bool> Seen() const {
    const std::lock_guard guard(lock_);
    return seen_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<bool> seen_;
};

TEST(PauseGate, StartsPausedBeforeTheWorkerEverRuns) {
  PauseGate gate;
  EXPECT_TRUE(gate.IsPaused());
  EXPECT_TRUE(gate.PauseRequested());
  EXPECT_TRUE(gate.WaitUntilPaused(0ms));
}

TEST(PauseGate, ResumeLetsTheWorkerThroughAndReportsRunning) {
  PauseGate gate;
  Reports reports;
  gate.SetPausedCallback(reports.Callback());
  // The worker may reach Pass() before or after Resume(); both orders must give true and one
  // single report, false for running.
  auto worker = std::async(std::launch::async, [&] { return gate.Pass(); });
  gate.Resume();
  ASSERT_EQ(worker.wait_for(kGatePatience), std::future_status::ready);
  EXPECT_TRUE(worker.get());
  EXPECT_FALSE(gate.IsPaused());
  EXPECT_EQ(reports.Seen(), std::vector<bool>{false});
}

// A pause asked for while the worker is between safe points takes effect only when it reaches the gate.
TEST(PauseGate, PauseTakesEffectOnlyAtTheNextSafePoint) {
  PauseGate gate;
  Reports reports;
  gate.Resume();
  testing::SignalFlag in_step;
  testing::SignalFlag finish_step;
  std::atomic<int> steps_after_gate{0};
  std::thread worker([&] {
    ASSERT_TRUE(gate.Pass());
    // Set only after the first Pass(), so leaving the initial pause is not reported and the list
    // holds just this pause and resume.
    gate.SetPausedCallback(reports.Callback());
    in_step.Raise();
    finish_step.Wait();  // the "step": the worker is busy here
    if (gate.Pass()) steps_after_gate++;
  });
  in_step.Wait();
  gate.RequestPause();
  EXPECT_FALSE(gate.IsPaused()) << "the worker is still inside its step";
  EXPECT_FALSE(gate.WaitUntilPaused(50ms));
  finish_step.Raise();
  ASSERT_TRUE(gate.WaitUntilPaused(kGatePatience));
  EXPECT_TRUE(gate.IsPaused());
  EXPECT_EQ(steps_after_gate.load(), 0);
  gate.Resume();
  worker.join();
  EXPECT_EQ(steps_after_gate.load(), 1);
  EXPECT_FALSE(gate.IsPaused());
  EXPECT_EQ(reports.Seen(), (std::vector<bool>{true, false}));
}

TEST(PauseGate, ResumeBeforeTheSafePointMeansTheWorkerNeverPauses) {
  PauseGate gate;
  gate.Resume();
  ASSERT_TRUE(gate.Pass());
  Reports reports;
  gate.SetPausedCallback(reports.Callback());
  gate.RequestPause();
  gate.Resume();
  // No other thread could resume the gate here, so a Pass() that still saw the withdrawn request
  // would block the test.
  EXPECT_TRUE(gate.Pass());
  EXPECT_FALSE(gate.IsPaused());
  EXPECT_TRUE(reports.Seen().empty());
}

TEST(PauseGate, StopReleasesAPausedWorkerWithoutRunning) {
  PauseGate gate;
  auto worker = std::async(std::launch::async, [&] { return gate.Pass(); });
  // Makes sure the worker is held in the gate, so that the stop has to release it.
  ASSERT_TRUE(gate.WaitUntilPaused(kGatePatience));
  gate.RequestStop();
  ASSERT_EQ(worker.wait_for(kGatePatience), std::future_status::ready);
  EXPECT_FALSE(worker.get());
  EXPECT_FALSE(gate.Pass()) << "a stopped gate stays shut";
}

TEST(PauseGate, SleepEndsEarlyOnPauseStopOrWake) {
  struct Case {
    const char* name;
    void (*interrupt)(PauseGate&, std::atomic<bool>&);
  };
  const Case cases[] = {
      {"pause", [](PauseGate& gate, std::atomic<bool>&) { gate.RequestPause(); }},
      {"stop", [](PauseGate& gate, std::atomic<bool>&) { gate.RequestStop(); }},
      {"wake with reason",
       [](PauseGate& gate, std::atomic<bool>& reason) {
         reason = true;
         gate.Wake();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PauseGate gate;
    // Without this the initial pause request would still stand and could end the sleep in place of
    // the interrupt.
    gate.Resume();
    std::atomic<bool> reason{false};
    testing::SignalFlag sleeping;
    auto worker = std::async(std::launch::async, [&] {
      // Raised just before the sleep, so the interrupt may come first and must end the sleep even
      // then.
      sleeping.Raise();
      gate.SleepFor(std::chrono::hours(1), [&] { return reason.load(); });
    });
    sleeping.Wait();
    c.interrupt(gate, reason);
    EXPECT_EQ(worker.wait_for(kGatePatience), std::future_status::ready);
  }
}

}  // namespace
}  // namespace vigilato
