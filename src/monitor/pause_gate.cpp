/*
 * Holds a worker thread at a point of its choosing while other threads ask it to pause, resume or
 * stop. Requests only set flags under lock_ and signal changed_; the worker acts on them when it
 * calls Pass, and SleepFor ends early on a pause or stop. The callback has its own lock and is
 * called with lock_ released.
 */
#include "monitor/pause_gate.h"

#include <thread>
#include <utility>

namespace vigilato {

void PauseGate::SetPausedCallback(PausedCallback callback) {
  const std::lock_guard guard(callback_lock_);
  callback_ = std::move(callback);
}

void PauseGate::RequestPause() {
  const std::lock_guard guard(lock_);
  pause_requested_ = true;
  changed_.notify_all();
}

void PauseGate::Resume() {
  const std::lock_guard guard(lock_);
  pause_requested_ = false;
  changed_.notify_all();
}

void PauseGate::RequestStop() {
  const std::lock_guard guard(lock_);
  stop_requested_ = true;
  changed_.notify_all();
}

bool PauseGate::IsPaused() const {
  const std::lock_guard guard(lock_);
  return paused_;
}

bool PauseGate::PauseRequested() const {
  const std::lock_guard guard(lock_);
  return pause_requested_;
}

bool PauseGate::StopRequested() const {
  const std::lock_guard guard(lock_);
  return stop_requested_;
}

bool PauseGate::WaitUntilPaused(std::chrono::milliseconds timeout) const {
  std::unique_lock guard(lock_);
  // True also when a stop was requested, so it does not prove the worker paused; false means the
  // time ran out.
  return changed_.wait_for(guard, timeout, [this] { return paused_ || stop_requested_; });
}

void PauseGate::Wake() {
  const std::lock_guard guard(lock_);
  // Changes no state: it makes a sleeper test its wake_early condition again.
  changed_.notify_all();
}

void PauseGate::Report(bool paused) {
  const std::lock_guard guard(callback_lock_);
  if (callback_) callback_(paused);
}

bool PauseGate::Pass() {
  std::unique_lock guard(lock_);
  if (stop_requested_) return false;
  if (!pause_requested_) {
    // Resumed before the worker reached the gate: it never counted as paused, unless it had not
    // started yet (the gate starts paused).
    if (paused_) {
      paused_ = false;
      changed_.notify_all();
      guard.unlock();
      Report(false);
    }
    return true;
  }
  const bool was_paused = paused_;
  paused_ = true;
  changed_.notify_all();
  // Released so the callback can call the gate's queries without blocking on lock_.
  guard.unlock();
  if (!was_paused) Report(true);
  guard.lock();
  // A resume that arrived during the report is not lost, since the condition is tested before
  // waiting.
  changed_.wait(guard, [this] { return !pause_requested_ || stop_requested_; });
  // A stop leaves paused_ set and reports no resumption.
  if (stop_requested_) return false;
  paused_ = false;
  changed_.notify_all();
  guard.unlock();
  Report(false);
  return true;
}

void PauseGate::SleepFor(std::chrono::milliseconds duration, const std::function<bool()>& wake_early) {
  if (duration <= std::chrono::milliseconds::zero()) {
    std::this_thread::yield();
    return;
  }
  std::unique_lock guard(lock_);
  // The condition, wake_early included, is evaluated with lock_ held.
  changed_.wait_for(guard, duration,
                    [&] { return pause_requested_ || stop_requested_ || (wake_early && wake_early()); });
}

}  // namespace vigilato
