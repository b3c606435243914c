#include "app/worker_orders.h"

namespace vigilato {
namespace {

using Work = WorkerOrders::Work;

WorkerOrderOutcome Pause(WorkerOrders orders) {
  orders.run_wanted = false;
  // Also with work under way: the worker is (or is being) held at its gate, and stays there after it.
  return {orders, WorkerCommand::kPause};
}

WorkerOrderOutcome Continue(WorkerOrders orders) {
  orders.run_wanted = true;
  // Work that waits for the gate, or runs there, keeps the worker at its gate: it goes on after the work.
  return {orders, orders.work == Work::kNone ? WorkerCommand::kResume : WorkerCommand::kNone};
}

WorkerOrderOutcome AskForWork(WorkerOrders orders, bool worker_at_gate) {
  if (orders.work != Work::kNone) return {orders, WorkerCommand::kNone, false, false};
  orders.work = worker_at_gate ? Work::kRunning : Work::kWaiting;
  return {orders, WorkerCommand::kPause, worker_at_gate};
}

WorkerOrderOutcome WorkerAtGate(WorkerOrders orders) {
  if (orders.work != Work::kWaiting) return {orders};
  orders.work = Work::kRunning;
  return {orders, WorkerCommand::kNone, true};
}

WorkerOrderOutcome WorkDone(WorkerOrders orders) {
  if (orders.work != Work::kRunning) return {orders};
  orders.work = Work::kNone;
  return {orders, orders.run_wanted ? WorkerCommand::kResume : WorkerCommand::kNone};
}

}  // namespace

WorkerOrderOutcome ApplyWorkerOrder(const WorkerOrders& orders, WorkerOrder order, bool worker_at_gate) {
  switch (order) {
    case WorkerOrder::kPause:
      return Pause(orders);
    case WorkerOrder::kContinue:
      return Continue(orders);
    case WorkerOrder::kWork:
      return AskForWork(orders, worker_at_gate);
    case WorkerOrder::kWorkerAtGate:
      return worker_at_gate ? WorkerAtGate(orders) : WorkerOrderOutcome{orders};
    case WorkerOrder::kWorkDone:
      break;
  }
  return WorkDone(orders);
}

}  // namespace vigilato
