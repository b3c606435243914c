#include "app/worker_control.h"

#include <memory>
#include <utility>

#include "monitor/thread_monitora_preco.h"

namespace vigilato {

WorkerControl::WorkerControl(TThreadMonitoraPreco& worker, MainThreadPoster post_to_main_thread)
    : worker_(worker), post_to_main_thread_(std::move(post_to_main_thread)) {
  // Called on the worker thread.
  worker_.SetPausedCallback([this](bool /*paused*/) { post_to_main_thread_([this] { OnWorkerReport(); }); });
}

WorkerControl::~WorkerControl() {
  // Once this returns no report is running or will start, so none can reach a destroyed object.
  worker_.SetPausedCallback({});
}

WorkerControl::State WorkerControl::CurrentState() const {
  if (orders_.run_wanted && orders_.work == WorkerOrders::Work::kNone) return State::Running;
  if (worker_.IsPaused() || worker_.Finished()) return State::Paused;
  return State::Pausing;
}

bool WorkerControl::Apply(WorkerOrder order) {
  const bool at_gate = worker_.IsPaused() || worker_.Finished();
  const WorkerOrderOutcome outcome = ApplyWorkerOrder(orders_, order, at_gate);
  orders_ = outcome.next;
  if (outcome.command == WorkerCommand::kPause) worker_.Pause();
  if (outcome.command == WorkerCommand::kResume) worker_.Resume();
  return outcome.start_work;
}

void WorkerControl::Resume() {
  if (run_refused_) return;
  Apply(WorkerOrder::kContinue);
  NotifyStateChanged();
}

void WorkerControl::Pause() {
  Apply(WorkerOrder::kPause);
  NotifyStateChanged();
}

bool WorkerControl::RunWhilePaused(std::function<void()> work) {
  return RunWhilePausedAsync([work = std::move(work)](const std::function<void()>& done) {
    // The work may open a modal dialog; the worker goes on afterwards (if it is to run) whether the
    // work ended normally or not.
    try {
      work();
    } catch (...) {
      done();
      throw;
    }
    done();
  });
}

bool WorkerControl::RunWhilePausedAsync(AsyncWork work) {
  if (WorkPending()) return false;
  pending_work_ = std::move(work);
  const bool start_now = Apply(WorkerOrder::kWork);
  NotifyStateChanged();
  if (start_now) StartPendingWork();
  return true;
}

void WorkerControl::OnWorkerReport() {
  const bool start_now = Apply(WorkerOrder::kWorkerAtGate);
  NotifyStateChanged();
  if (start_now) StartPendingWork();
}

void WorkerControl::StartPendingWork() {
  AsyncWork work = std::move(pending_work_);
  pending_work_ = nullptr;
  // The work says it is done once; a second call is ignored.
  auto called = std::make_shared<bool>(false);
  work([this, called] {
    if (*called) return;
    *called = true;
    OnWorkDone();
  });
}

void WorkerControl::OnWorkDone() {
  Apply(WorkerOrder::kWorkDone);
  NotifyStateChanged();
}

void WorkerControl::NotifyStateChanged() {
  if (state_listener_) state_listener_();
}

}  // namespace vigilato
