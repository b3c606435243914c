#include "app/worker_control.h"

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
  if (!pause_wanted_) return State::Running;
  if (worker_.IsPaused() || worker_.Finished()) return State::Paused;
  return State::Pausing;
}

void WorkerControl::Resume() {
  if (run_refused_) return;
  if (running_work_) {
    resume_after_work_ = true;
    return;
  }
  pause_wanted_ = false;
  worker_.Resume();
  NotifyStateChanged();
}

void WorkerControl::Pause() {
  pause_wanted_ = true;
  worker_.Pause();
  NotifyStateChanged();
  RunPendingWorkIfPaused();
}

bool WorkerControl::RunWhilePaused(std::function<void()> work) {
  if (WorkPending()) return false;
  resume_after_work_ = !pause_wanted_;
  pending_work_ = std::move(work);
  if (!pause_wanted_) {
    pause_wanted_ = true;
    worker_.Pause();
    NotifyStateChanged();
  }
  RunPendingWorkIfPaused();
  return true;
}

void WorkerControl::OnWorkerReport() {
  NotifyStateChanged();
  RunPendingWorkIfPaused();
}

void WorkerControl::NotifyStateChanged() {
  if (state_listener_) state_listener_();
}

void WorkerControl::RunPendingWorkIfPaused() {
  if (!pending_work_ || running_work_ || CurrentState() != State::Paused) return;
  std::function<void()> work = std::move(pending_work_);
  pending_work_ = nullptr;
  running_work_ = true;
  // The work may open a modal dialog; the flag keeps a second request out until it has returned, and
  // the worker goes on afterwards whether the work ended normally or not (and also when the user asked
  // for it meanwhile).
  auto finish = [this] {
    running_work_ = false;
    if (resume_after_work_ && pause_wanted_) Resume();
  };
  try {
    work();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace vigilato
