/*
 * Checks the pure decision function ApplyWorkerOrder, with no thread or database: it is given a
 * state, an order and whether the worker is at its gate, and it returns the next state, a command
 * for the worker and two flags. The first test runs a table of expected transitions through it,
 * and the second proves that table has neither gaps nor overlaps, so a case missing from it cannot
 * pass unnoticed. The last test chains orders, feeding each returned state into the next call and
 * letting the returned commands drive a simulated worker.
 */
#include "app/worker_orders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vigilato {
namespace {

using Work = WorkerOrders::Work;
using Order = WorkerOrder;
using Command = WorkerCommand;

// Used in failure messages only. The work stage appears as its enum number, so a line reads like
// "run/work " followed by that number.
std::string Describe(const WorkerOrders& orders) {
  return std::string(orders.run_wanted ? "run" : "pause") + "/work " +
         std::to_string(static_cast<int>(orders.work));
}

// The six states are every pairing of run_wanted with the three stages of work. run_wanted is what
// should hold once no work is left, not whether the worker moves now: in kRunWorking it is true
// while the worker is still held at its gate.
constexpr WorkerOrders kRun{true, Work::kNone};
constexpr WorkerOrders kRunWaiting{true, Work::kWaiting};
constexpr WorkerOrders kRunWorking{true, Work::kRunning};
constexpr WorkerOrders kPaused{false, Work::kNone};
constexpr WorkerOrders kPausedWaiting{false, Work::kWaiting};
constexpr WorkerOrders kPausedWorking{false, Work::kRunning};

// One expected transition. start_work is true only in the rows where work enters kRunning, and
// accepted is false only where kWork arrives while other work is waiting or running.
struct Row {
  WorkerOrders from;
  Order order;
  std::optional<bool> at_gate;  // none: the same either way
  WorkerOrders to;
  Command command;
  bool start_work;
  bool accepted;
};

// Every order in every state. A pause holds over work (the worker stays at its gate after it), a continue
// waits for the work, and a second piece of work is refused while one is under way.
const std::vector<Row> kTable = {
    // Running, no work.
    {kRun, Order::kPause, {}, kPaused, Command::kPause, false, true},
    {kRun, Order::kContinue, {}, kRun, Command::kResume, false, true},
    {kRun, Order::kWork, false, kRunWaiting, Command::kPause, false, true},
    {kRun, Order::kWork, true, kRunWorking, Command::kPause, true, true},
    {kRun, Order::kWorkerAtGate, {}, kRun, Command::kNone, false, true},
    {kRun, Order::kWorkDone, {}, kRun, Command::kNone, false, true},
    // Running, work waiting for the gate.
    {kRunWaiting, Order::kPause, {}, kPausedWaiting, Command::kPause, false, true},
    {kRunWaiting, Order::kContinue, {}, kRunWaiting, Command::kNone, false, true},
    {kRunWaiting, Order::kWork, {}, kRunWaiting, Command::kNone, false, false},
    {kRunWaiting, Order::kWorkerAtGate, false, kRunWaiting, Command::kNone, false, true},
    {kRunWaiting, Order::kWorkerAtGate, true, kRunWorking, Command::kNone, true, true},
    {kRunWaiting, Order::kWorkDone, {}, kRunWaiting, Command::kNone, false, true},
    // Running, work at the gate.
    {kRunWorking, Order::kPause, {}, kPausedWorking, Command::kPause, false, true},
    {kRunWorking, Order::kContinue, {}, kRunWorking, Command::kNone, false, true},
    {kRunWorking, Order::kWork, {}, kRunWorking, Command::kNone, false, false},
    {kRunWorking, Order::kWorkerAtGate, {}, kRunWorking, Command::kNone, false, true},
    {kRunWorking, Order::kWorkDone, {}, kRun, Command::kResume, false, true},
    // Paused, no work.
    {kPaused, Order::kPause, {}, kPaused, Command::kPause, false, true},
    {kPaused, Order::kContinue, {}, kRun, Command::kResume, false, true},
    {kPaused, Order::kWork, false, kPausedWaiting, Command::kPause, false, true},
    {kPaused, Order::kWork, true, kPausedWorking, Command::kPause, true, true},
    {kPaused, Order::kWorkerAtGate, {}, kPaused, Command::kNone, false, true},
    {kPaused, Order::kWorkDone, {}, kPaused, Command::kNone, false, true},
    // Paused, work waiting for the gate.
    {kPausedWaiting, Order::kPause, {}, kPausedWaiting, Command::kPause, false, true},
    {kPausedWaiting, Order::kContinue, {}, kRunWaiting, Command::kNone, false, true},
    {kPausedWaiting, Order::kWork, {}, kPausedWaiting, Command::kNone, false, false},
    {kPausedWaiting, Order::kWorkerAtGate, false, kPausedWaiting, Command::kNone, false, true},
    {kPausedWaiting, Order::kWorkerAtGate, true, kPausedWorking, Command::kNone, true, true},
    {kPausedWaiting, Order::kWorkDone, {}, kPausedWaiting, Command::kNone, false, true},
    // Paused, work at the gate.
    {kPausedWorking, Order::kPause, {}, kPausedWorking, Command::kPause, false, true},
    {kPausedWorking, Order::kContinue, {}, kRunWorking, Command::kNone, false, true},
    {kPausedWorking, Order::kWork, {}, kPausedWorking, Command::kNone, false, false},
    {kPausedWorking, Order::kWorkerAtGate, {}, kPausedWorking, Command::kNone, false, true},
    {kPausedWorking, Order::kWorkDone, {}, kPaused, Command::kNone, false, true},
};

TEST(WorkerOrdersTest, EveryOrderInEveryState) {
  for (const Row& row : kTable) {
    for (const bool at_gate : {false, true}) {
      // The first test asks whether the optional holds a value, not whether that value is true. A
      // row with {} therefore runs for both gate values, while a row with false runs only for a
      // worker away from its gate.
      if (row.at_gate && *row.at_gate != at_gate) continue;
      const WorkerOrderOutcome outcome = ApplyWorkerOrder(row.from, row.order, at_gate);
      SCOPED_TRACE(::testing::Message() << "from " << Describe(row.from) << ", order "
                                        << static_cast<int>(row.order) << ", at gate " << at_gate);
      EXPECT_EQ(outcome.next, row.to) << Describe(outcome.next) << " rather than " << Describe(row.to);
      EXPECT_EQ(outcome.command, row.command);
      EXPECT_EQ(outcome.start_work, row.start_work);
      EXPECT_EQ(outcome.accepted, row.accepted);
    }
  }
}

// Covers 6 states by 5 orders by 2 gate values, 60 cases. A state or order added to the enums must
// also be added to these two arrays, or its missing rows go undetected.
TEST(WorkerOrdersTest, TheTableHasEveryOrderInEveryState) {
  const std::array states = {kRun, kRunWaiting, kRunWorking, kPaused, kPausedWaiting, kPausedWorking};
  const std::array orders = {Order::kPause, Order::kContinue, Order::kWork, Order::kWorkerAtGate,
                             Order::kWorkDone};
  for (const WorkerOrders& state : states) {
    for (const Order order : orders) {
      for (const bool at_gate : {false, true}) {
        const auto rows = std::count_if(kTable.begin(), kTable.end(), [&](const Row& row) {
          return row.from == state && row.order == order && (!row.at_gate || *row.at_gate == at_gate);
        });
        // Zero means a forgotten case; two means rows that overlap, such as a {} row beside a true
        // row for the same state and order.
        EXPECT_EQ(rows, 1) << Describe(state) << ", order " << static_cast<int>(order) << ", at gate "
                           << at_gate;
      }
    }
  }
}

// Pause, continue and a reload in every order, the worker reaching its gate as soon as it is paused and
// the reload done at the end: the last of pause and continue decides, and the reload always runs once.
TEST(WorkerOrdersTest, PauseContinueAndWorkInEveryOrderEndAsTheLastWordSays) {
  std::array<Order, 3> sequence = {Order::kContinue, Order::kPause, Order::kWork};
  // next_permutation stops after the last arrangement in ascending order, so starting from the
  // sorted one is what makes the loop visit all six.
  std::sort(sequence.begin(), sequence.end());
  do {
    WorkerOrders orders = kRun;
    bool worker_runs = true;
    int works_started = 0;
    const auto apply = [&](Order order) {
      // The simulated worker reaches its gate the moment it is paused, so being at the gate is
      // simply not running.
      const WorkerOrderOutcome outcome = ApplyWorkerOrder(orders, order, !worker_runs);
      orders = outcome.next;
      // Command::kNone leaves worker_runs as it was. That is how a continue given during the work
      // keeps the worker held: only kWorkDone then brings the kResume.
      if (outcome.command == Command::kPause) worker_runs = false;
      if (outcome.command == Command::kResume) worker_runs = true;
      works_started += outcome.start_work ? 1 : 0;
    };
    for (const Order order : sequence) {
      apply(order);
      // Sent after every order, even while the worker runs, when it changes nothing. After kWork
      // from kRun it matters: the order gives kRunWaiting and a pause, and this report then moves
      // the state to kRunWorking and starts the work.
      apply(Order::kWorkerAtGate);  // the worker's report, when it is at its gate
    }
    // Each order occurs once in the sequence, so both searches succeed and the later iterator is
    // the later order.
    const bool pause_last = std::find(sequence.begin(), sequence.end(), Order::kPause) >
                            std::find(sequence.begin(), sequence.end(), Order::kContinue);
    // Work is still under way here in all six sequences, even when the continue came last, so the
    // worker must be held.
    EXPECT_FALSE(worker_runs) << "the worker ran beside the reload";
    apply(Order::kWorkDone);
    SCOPED_TRACE(::testing::Message() << static_cast<int>(sequence[0]) << static_cast<int>(sequence[1])
                                      << static_cast<int>(sequence[2]));
    // Starting on both the order and the gate report would give 2; losing the work to a pause or
    // continue would give 0.
    EXPECT_EQ(works_started, 1);
    EXPECT_EQ(orders.work, Work::kNone);
    // The simulated worker and the stored wish are checked apart, since a correct run_wanted
    // without its kResume would leave the worker standing.
    EXPECT_EQ(worker_runs, !pause_last);
    EXPECT_EQ(orders.run_wanted, !pause_last);
  } while (std::next_permutation(sequence.begin(), sequence.end()));
}

}  // namespace
}  // namespace vigilato
