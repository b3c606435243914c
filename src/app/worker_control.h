// What the desktop knows and asks of the monitoring worker, with no UI toolkit. The worker reports
// "paused" and "running" from its own thread; those reports are carried to the main thread through the
// shell's poster, and there this object keeps what the user asked for (run or pause) and runs work that
// needs the worker at its gate (the configuration dialog) only once it really is there. Nothing here
// ever blocks the main thread.
#pragma once

#include <functional>

#include "app/worker_orders.h"

namespace vigilato {

class TThreadMonitoraPreco;

class WorkerControl {
 public:
  // Running: asked to run. Pausing: asked to pause, still finishing its step. Paused: waits at its gate
  // (or has ended), touching neither the database module nor the settings.
  enum class State { Running, Pausing, Paused };

  // Runs a call on the main thread later, from any thread. The shell drops calls still queued when the
  // control has gone (the control's destructor comes first).
  using MainThreadPoster = std::function<void(std::function<void()>)>;
  using Listener = std::function<void()>;
  // Work that ends later: it is given the call that says it is done, to be made once, on the main thread.
  using AsyncWork = std::function<void(std::function<void()> done)>;

  WorkerControl(TThreadMonitoraPreco& worker, MainThreadPoster post_to_main_thread);
  ~WorkerControl();
  WorkerControl(const WorkerControl&) = delete;
  WorkerControl& operator=(const WorkerControl&) = delete;

  TThreadMonitoraPreco& Worker() { return worker_; }
  State CurrentState() const;
  bool IsPaused() const { return CurrentState() == State::Paused; }
  // The last word of whoever commands the worker: run (also while work holds it at its gate) or pause.
  bool RunWanted() const { return orders_.run_wanted; }

  // While work waits for the gate or runs there (the dialog, its reconnection, a reload), a resume waits
  // for the work's end: the work uses the database module and the settings. A pause meanwhile holds:
  // the worker stays at its gate after the work (worker_orders.h).
  void Resume();
  void Pause();
  // From now on Resume does nothing: another process runs the station's worker, so this one stays at
  // its gate whatever the user presses.
  void RefuseToRun() { run_refused_ = true; }
  // The service that ran the station's worker is gone: this one may run from now on.
  void AllowToRun() { run_refused_ = false; }

  // Runs `work` on the main thread as soon as the worker waits at its gate (at once when it already
  // does), then resumes the worker if it was running before. Returns false, and drops `work`, while an
  // earlier piece of work is still waiting or running.
  bool RunWhilePaused(std::function<void()> work);
  // The same for work that goes on after it returns (on a thread of its own): the worker is held at its
  // gate until the work calls `done`.
  bool RunWhilePausedAsync(AsyncWork work);
  bool WorkPending() const { return orders_.work != WorkerOrders::Work::kNone; }

  // Called on the main thread whenever the state changed: the user's request or the worker's report.
  void SetStateListener(Listener listener) { state_listener_ = std::move(listener); }

  // The worker's report, on the main thread (the poster calls it).
  void OnWorkerReport();

  // Serves the main thread's events for a moment: work that waits on something slow (a database
  // connection) calls it meanwhile, so the end of the session is still answered. None: nothing served.
  void SetEventServer(std::function<void()> serve_events) { serve_events_ = std::move(serve_events); }
  const std::function<void()>& EventServer() const { return serve_events_; }

 private:
  void NotifyStateChanged();
  // Applies `order` to the orders kept and its command to the worker; whether work is to start now.
  bool Apply(WorkerOrder order);
  void StartPendingWork();
  void OnWorkDone();

  TThreadMonitoraPreco& worker_;
  MainThreadPoster post_to_main_thread_;
  Listener state_listener_;
  std::function<void()> serve_events_;
  WorkerOrders orders_;  // the worker is created paused
  bool run_refused_ = false;
  AsyncWork pending_work_;
};

}  // namespace vigilato
