// The Qt view of the worker control (app/worker_control.h): carries the worker's reports to the main
// thread through Qt's event loop and announces every change of state as a signal for the windows.
#pragma once

#include <QObject>
#include <functional>

#include "app/worker_control.h"

namespace vigilato {

class TThreadMonitoraPreco;

}  // namespace vigilato

namespace vigilato::qt_shell {

class QtWorkerControl : public QObject {
  Q_OBJECT

 public:
  using State = WorkerControl::State;

  explicit QtWorkerControl(TThreadMonitoraPreco& worker, QObject* parent = nullptr);

  WorkerControl& Model() { return control_; }
  TThreadMonitoraPreco& Worker() { return control_.Worker(); }
  State CurrentState() const { return control_.CurrentState(); }
  bool IsPaused() const { return control_.IsPaused(); }
  void Resume() { control_.Resume(); }
  void Pause() { control_.Pause(); }
  bool RunWhilePaused(std::function<void()> work) { return control_.RunWhilePaused(std::move(work)); }
  bool WorkPending() const { return control_.WorkPending(); }

 signals:
  // The state changed: the user's request or the worker's report, always on the main thread.
  void StateChanged();

 private:
  WorkerControl control_;
};

}  // namespace vigilato::qt_shell
