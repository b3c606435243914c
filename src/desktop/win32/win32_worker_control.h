// The Win32 view of the worker control (app/worker_control.h): the worker's reports are carried to the
// main thread as posted calls, and every change of state is told to the views that listen (the main
// window and the tray).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/worker_control.h"

namespace vigilato {

class TThreadMonitoraPreco;

}  // namespace vigilato

namespace vigilato::win32_shell {

class Win32WorkerControl {
 public:
  using State = WorkerControl::State;

  explicit Win32WorkerControl(TThreadMonitoraPreco& worker);
  ~Win32WorkerControl();
  Win32WorkerControl(const Win32WorkerControl&) = delete;
  Win32WorkerControl& operator=(const Win32WorkerControl&) = delete;

  WorkerControl& Model() { return control_; }
  TThreadMonitoraPreco& Worker() { return control_.Worker(); }
  State CurrentState() const { return control_.CurrentState(); }
  bool RunWhilePaused(std::function<void()> work) { return control_.RunWhilePaused(std::move(work)); }

  // Called on the main thread after every change of state.
  void AddStateListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

 private:
  // Calls still queued when the control has gone find this false and do nothing; only the main thread
  // reads or writes it.
  std::shared_ptr<bool> alive_;
  WorkerControl control_;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace vigilato::win32_shell
