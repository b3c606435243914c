// The orders the monitoring worker takes (pause, continue, and work that needs it at its gate: the
// configuration dialog, a settings reload, the start-up's connection) as a small state machine, so that
// no order undoes another whatever the order in which they come: a pause asked for while work waits
// stays a pause after the work, a continue asked for meanwhile waits for the work's end and does not
// drop it. Pure: WorkerControl applies the commands to the worker.
#pragma once

namespace vigilato {

// What has been asked for, as the host's thread keeps it.
struct WorkerOrders {
  enum class Work {
    kNone,     // no work asked for
    kWaiting,  // asked for, waiting for the worker to reach its gate
    kRunning,  // running (the worker held at its gate until it is done)
  };
  bool run_wanted = false;  // the user's (or the manager's) last word: run or pause
  Work work = Work::kNone;

  bool operator==(const WorkerOrders&) const = default;
};

enum class WorkerOrder {
  kPause,
  kContinue,
  kWork,          // work asked for
  kWorkerAtGate,  // the worker reports it waits at its gate (or has ended)
  kWorkDone,      // the work has returned
};

// What the worker is told after an order.
enum class WorkerCommand { kNone, kPause, kResume };

struct WorkerOrderOutcome {
  WorkerOrders next;
  WorkerCommand command = WorkerCommand::kNone;
  bool start_work = false;  // the work asked for runs now
  bool accepted = true;     // false: a second piece of work while one waits or runs (dropped)

  bool operator==(const WorkerOrderOutcome&) const = default;
};

// The next state after `order` in `orders`, with `worker_at_gate` whether the worker waits at its gate now.
WorkerOrderOutcome ApplyWorkerOrder(const WorkerOrders& orders, WorkerOrder order, bool worker_at_gate);

}  // namespace vigilato
