#include "desktop/qt/qt_worker_control.h"

#include <QMetaObject>
#include <utility>

#include "monitor/thread_monitora_preco.h"

namespace vigilato {

QtWorkerControl::QtWorkerControl(TThreadMonitoraPreco& worker, QObject* parent)
    : QObject(parent), worker_(worker) {
  // Called on the worker thread; the queued call is dropped by Qt if this object is gone by then.
  worker_.SetPausedCallback([this](bool /*paused*/) {
    QMetaObject::invokeMethod(
        this, [this] { OnWorkerReport(); }, Qt::QueuedConnection);
  });
}

QtWorkerControl::~QtWorkerControl() {
  // Once this returns no report is running or will start, so none can reach a destroyed object.
  worker_.SetPausedCallback({});
}

QtWorkerControl::State QtWorkerControl::CurrentState() const {
  if (!pause_wanted_) return State::Running;
  if (worker_.IsPaused() || worker_.Finished()) return State::Paused;
  return State::Pausing;
}

void QtWorkerControl::Resume() {
  pause_wanted_ = false;
  worker_.Resume();
  emit StateChanged();
}

void QtWorkerControl::Pause() {
  pause_wanted_ = true;
  worker_.Pause();
  emit StateChanged();
  RunPendingWorkIfPaused();
}

bool QtWorkerControl::RunWhilePaused(std::function<void()> work) {
  if (WorkPending()) return false;
  resume_after_work_ = !pause_wanted_;
  pending_work_ = std::move(work);
  if (!pause_wanted_) {
    pause_wanted_ = true;
    worker_.Pause();
    emit StateChanged();
  }
  RunPendingWorkIfPaused();
  return true;
}

void QtWorkerControl::OnWorkerReport() {
  emit StateChanged();
  RunPendingWorkIfPaused();
}

void QtWorkerControl::RunPendingWorkIfPaused() {
  if (!pending_work_ || running_work_ || CurrentState() != State::Paused) return;
  std::function<void()> work = std::move(pending_work_);
  pending_work_ = nullptr;
  running_work_ = true;
  // The work may open a modal dialog; the flag keeps a second request out until it has returned, and
  // the worker goes on afterwards whether the work ended normally or not.
  const bool resume = resume_after_work_;
  auto finish = [this, resume] {
    running_work_ = false;
    if (resume && pause_wanted_) Resume();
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
