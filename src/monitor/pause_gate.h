// The gate the worker passes at its safe points (before a cycle and between its two steps). The user
// interface asks for a pause; the worker stops at its next safe point and waits there, touching nothing
// shared, until it is resumed or stopped. "Paused" means really waiting at the gate.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace vigilato {

class PauseGate {
 public:
  // Called on the worker thread with true when it starts waiting at the gate and with false when it
  // leaves it; never called with the gate's lock held.
  using PausedCallback = std::function<void(bool paused)>;

  // The gate starts closed and counts as paused: the worker has done nothing yet.
  PauseGate() = default;

  void SetPausedCallback(PausedCallback callback);

  // Any thread.
  void RequestPause();
  void Resume();
  void RequestStop();
  bool IsPaused() const;
  bool PauseRequested() const;
  bool StopRequested() const;
  // Waits until the worker is paused at the gate (or stopped); false when `timeout` passed first.
  bool WaitUntilPaused(std::chrono::milliseconds timeout) const;
  // Wakes a worker sleeping in SleepFor, so it looks at `wake_early` again.
  void Wake();

  // Worker side. Waits while a pause is requested; returns false when a stop is requested.
  bool Pass();
  // Sleeps up to `duration`; returns early on a pause or stop request or when `wake_early` (checked
  // under the gate's lock after every Wake) says so.
  void SleepFor(std::chrono::milliseconds duration, const std::function<bool()>& wake_early);

 private:
  void Report(bool paused);

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  bool pause_requested_ = true;
  bool paused_ = true;
  bool stop_requested_ = false;
  std::mutex callback_lock_;
  PausedCallback callback_;
};

}  // namespace vigilato
