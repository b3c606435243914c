// The desktop's view of the monitoring worker. The worker reports "paused" and "running" from its own
// thread; this object carries those reports to the main thread, keeps what the user asked for (run or
// pause), and runs work that needs the worker at its gate (the configuration dialog) only once it is
// really there, without ever blocking the main thread.
#pragma once

#include <QObject>
#include <functional>

namespace vigilato {

class TThreadMonitoraPreco;

class QtWorkerControl : public QObject {
  Q_OBJECT

 public:
  // Running: asked to run. Pausing: asked to pause, still finishing its step. Paused: waits at its gate
  // (or has ended), touching neither the database module nor the settings.
  enum class State { Running, Pausing, Paused };

  explicit QtWorkerControl(TThreadMonitoraPreco& worker, QObject* parent = nullptr);
  ~QtWorkerControl() override;
  QtWorkerControl(const QtWorkerControl&) = delete;
  QtWorkerControl& operator=(const QtWorkerControl&) = delete;

  TThreadMonitoraPreco& Worker() { return worker_; }
  State CurrentState() const;
  bool IsPaused() const { return CurrentState() == State::Paused; }

  void Resume();
  void Pause();

  // Runs `work` on the main thread as soon as the worker waits at its gate (at once when it already
  // does), then resumes the worker if it was running before. Returns false, and drops `work`, while an
  // earlier piece of work is still waiting or running.
  bool RunWhilePaused(std::function<void()> work);
  bool WorkPending() const { return pending_work_ != nullptr || running_work_; }

 signals:
  // The state changed: the user's request or the worker's report, always on the main thread.
  void StateChanged();

 private:
  void OnWorkerReport();
  void RunPendingWorkIfPaused();

  TThreadMonitoraPreco& worker_;
  bool pause_wanted_ = true;  // the worker is created paused
  std::function<void()> pending_work_;
  bool resume_after_work_ = false;
  bool running_work_ = false;
};

}  // namespace vigilato
