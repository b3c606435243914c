#include "app/worker_control.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/desktop_content.h"
#include "app/main_thread_queue.h"
#include "monitor/thread_monitora_preco.h"
#include "monitor/worker_station.h"

namespace vigilato {
namespace {

using State = WorkerControl::State;

class WorkerControlTest : public ::testing::Test {
 protected:
  WorkerControlTest()
      : worker_(station_.Dm(), station_.Settings()),
        control_(worker_, [this](std::function<void()> call) { main_thread_.Post(std::move(call)); }) {
    control_.SetStateListener([this] { ++state_changes_; });
    // As the desktop does at start-up: an inactive worker ends at its first pass of the gate.
    worker_.SetActive(true);
  }
  ~WorkerControlTest() override { worker_.Stop(); }

  bool ServeUntilState(State state) {
    return main_thread_.ServeUntil([&] { return control_.CurrentState() == state; });
  }

  testing::WorkerStation station_;
  testing::MainThreadQueue main_thread_;
  TThreadMonitoraPreco worker_;
  WorkerControl control_;
  int state_changes_ = 0;
};

TEST_F(WorkerControlTest, StartsPausedAndRunsWorkAtOnceWhilePaused) {
  ASSERT_TRUE(worker_.WaitUntilPaused(std::chrono::seconds(30)));
  EXPECT_EQ(control_.CurrentState(), State::Paused);
  int runs = 0;
  EXPECT_TRUE(control_.RunWhilePaused([&] {
    ++runs;
    EXPECT_TRUE(worker_.IsPaused());
  }));
  EXPECT_EQ(runs, 1);
  // Paused before, paused after: the work does not start the worker.
  EXPECT_EQ(control_.CurrentState(), State::Paused);
  EXPECT_FALSE(control_.WorkPending());
}

TEST_F(WorkerControlTest, StartStopGoesThroughPausingUntilTheWorkerReportsItsGate) {
  ASSERT_TRUE(worker_.WaitUntilPaused(std::chrono::seconds(30)));
  control_.Resume();
  EXPECT_EQ(control_.CurrentState(), State::Running);
  EXPECT_GE(state_changes_, 1);
  ASSERT_TRUE(main_thread_.ServeUntil([&] { return !worker_.IsPaused(); }));
  control_.Pause();
  // Until the worker stands at its gate the state is Pausing (or already Paused, if it was between
  // steps); it never reads Running again.
  EXPECT_NE(control_.CurrentState(), State::Running);
  const int changes_before = state_changes_;
  ASSERT_TRUE(ServeUntilState(State::Paused));
  // The worker's report of its gate reached the listener on this thread.
  ASSERT_TRUE(main_thread_.ServeUntil([&] { return state_changes_ > changes_before; }));
}

// Start/Stop runs a paused worker and pauses a running one. A worker whose database is not connected may
// be started: it connects by itself at the start of its cycle.
TEST_F(WorkerControlTest, StartOrStopStartsAWorkerWithoutAConnectionWhichThenConnects) {
  ASSERT_TRUE(worker_.WaitUntilPaused(std::chrono::seconds(30)));
  ASSERT_FALSE(station_.Dm().Connected());
  StartOrStop(control_);
  EXPECT_EQ(control_.CurrentState(), State::Running);
  EXPECT_TRUE(main_thread_.ServeUntil([&] { return station_.Dm().Connected(); }));
  StartOrStop(control_);
  EXPECT_NE(control_.CurrentState(), State::Running);
  EXPECT_TRUE(ServeUntilState(State::Paused));
}

TEST_F(WorkerControlTest, WorkWaitsForTheGateThenTheWorkerGoesOn) {
  ASSERT_TRUE(worker_.WaitUntilPaused(std::chrono::seconds(30)));
  control_.Resume();
  ASSERT_TRUE(main_thread_.ServeUntil([&] { return !worker_.IsPaused(); }));

  bool ran_while_paused = false;
  int runs = 0;
  ASSERT_TRUE(control_.RunWhilePaused([&] {
    ++runs;
    ran_while_paused = worker_.IsPaused();
  }));
  // A second request while the first waits is refused and dropped.
  EXPECT_FALSE(control_.RunWhilePaused([&] { runs += 100; }));
  ASSERT_TRUE(main_thread_.ServeUntil([&] { return runs > 0; }));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(ran_while_paused);
  // Running before, so running after.
  EXPECT_EQ(control_.CurrentState(), State::Running);
  EXPECT_FALSE(control_.WorkPending());
}

TEST_F(WorkerControlTest, FailingWorkStillResumesTheWorker) {
  ASSERT_TRUE(worker_.WaitUntilPaused(std::chrono::seconds(30)));
  control_.Resume();
  ASSERT_TRUE(main_thread_.ServeUntil([&] { return !worker_.IsPaused(); }));
  // The work runs at once when the worker is already at its gate, or later from a report; its error
  // passes on from whichever call ran it.
  bool thrown = false;
  const auto serve_catching = [&](const std::function<void()>& call) {
    try {
      call();
    } catch (const std::runtime_error&) {
      thrown = true;
    }
  };
  serve_catching([&] { ASSERT_TRUE(control_.RunWhilePaused([] { throw std::runtime_error("falhou"); })); });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!thrown && std::chrono::steady_clock::now() < give_up) serve_catching([&] { main_thread_.Serve(); });
  ASSERT_TRUE(thrown);
  EXPECT_EQ(control_.CurrentState(), State::Running);
  EXPECT_FALSE(control_.WorkPending());
  // A new request is accepted once the failed one has returned.
  EXPECT_TRUE(control_.RunWhilePaused([] {}));
}

// The work may serve the main thread's events while it waits (the reconnection after the settings):
// a start asked for meanwhile waits for the work's end, so the worker never runs beside it.
TEST_F(WorkerControlTest, AStartAskedForWhileTheWorkRunsWaitsForItsEnd) {
  ASSERT_TRUE(worker_.WaitUntilPaused(std::chrono::seconds(30)));
  bool paused_through_the_work = true;
  EXPECT_TRUE(control_.RunWhilePaused([&] {
    control_.Resume();
    paused_through_the_work = control_.CurrentState() == State::Paused && worker_.IsPaused();
  }));
  EXPECT_TRUE(paused_through_the_work);
  EXPECT_EQ(control_.CurrentState(), State::Running) << "the start was lost";
}

// Orders given while work holds the worker at its gate (a reload attaching on a thread of its own) are
// kept, not undone: a pause holds after the work, and a continue waits for it without dropping it.
TEST_F(WorkerControlTest, APauseGivenDuringTheWorkHoldsAfterIt) {
  ASSERT_TRUE(worker_.WaitUntilPaused(std::chrono::seconds(30)));
  control_.Resume();
  ASSERT_TRUE(main_thread_.ServeUntil([&] { return !worker_.IsPaused(); }));
  std::function<void()> done;
  ASSERT_TRUE(
      control_.RunWhilePausedAsync([&](std::function<void()> work_done) { done = std::move(work_done); }));
  ASSERT_TRUE(main_thread_.ServeUntil([&] { return done != nullptr; }));
  EXPECT_TRUE(worker_.IsPaused());
  control_.Pause();
  EXPECT_FALSE(control_.RunWhilePaused([] {})) << "a second piece of work while one runs";
  done();
  EXPECT_FALSE(control_.WorkPending());
  EXPECT_FALSE(control_.RunWanted());
  main_thread_.ServeUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(control_.CurrentState(), State::Paused);
  EXPECT_TRUE(worker_.IsPaused()) << "the work's end undid the pause";
}

TEST_F(WorkerControlTest, AContinueGivenDuringTheWorkRunsTheWorkerAfterIt) {
  ASSERT_TRUE(worker_.WaitUntilPaused(std::chrono::seconds(30)));
  std::function<void()> done;
  ASSERT_TRUE(
      control_.RunWhilePausedAsync([&](std::function<void()> work_done) { done = std::move(work_done); }));
  ASSERT_TRUE(done != nullptr) << "a paused worker is at its gate: the work starts at once";
  control_.Resume();
  EXPECT_TRUE(control_.RunWanted());
  EXPECT_EQ(control_.CurrentState(), State::Paused) << "the worker ran beside the work";
  main_thread_.ServeUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(worker_.IsPaused());
  done();
  done();  // a second call changes nothing
  EXPECT_EQ(control_.CurrentState(), State::Running);
  EXPECT_TRUE(main_thread_.ServeUntil([&] { return !worker_.IsPaused(); }));
  // The work was not lost: a new one is accepted, and runs.
  int runs = 0;
  EXPECT_TRUE(control_.RunWhilePaused([&] { ++runs; }));
  EXPECT_TRUE(main_thread_.ServeUntil([&] { return runs == 1; }));
  EXPECT_EQ(control_.CurrentState(), State::Running);
}

}  // namespace
}  // namespace vigilato
