#include "data/call_watchdog.h"

#include <exception>
#include <utility>

namespace vigilato {

using Clock = std::chrono::steady_clock;

CallWatchdog::CallWatchdog(std::chrono::milliseconds limit, Cancel cancel)
    : cancel_(std::move(cancel)), limit_(limit) {}

CallWatchdog::~CallWatchdog() {
  {
    const std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void CallWatchdog::SetLimit(std::chrono::milliseconds limit) {
  const std::lock_guard guard(lock_);
  limit_ = limit;
}

std::chrono::milliseconds CallWatchdog::Limit() const {
  const std::lock_guard guard(lock_);
  return limit_;
}

void CallWatchdog::EndCallsNow() {
  {
    const std::lock_guard guard(lock_);
    limit_ = std::chrono::milliseconds::zero();
    if (armed_) deadline_ = Clock::now();
  }
  // Only a call in progress has a thread watching it; the next call armed starts the thread at need.
  wake_.notify_one();
}

void CallWatchdog::Arm() {
  bool wake = false;
  {
    const std::lock_guard guard(lock_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Watch(); });
    armed_ = true;
    cancelled_ = false;
    deadline_ = Clock::now() + limit_;
    // A thread asleep until a later deadline (the limit was shortened) must look again; one asleep
    // until an earlier one wakes by itself and finds this call.
    wake = idle_ || deadline_ < watching_until_;
  }
  if (wake) wake_.notify_one();
}

bool CallWatchdog::Disarm() {
  const std::lock_guard guard(lock_);
  armed_ = false;
  return std::exchange(cancelled_, false);
}

void CallWatchdog::Watch() {
  std::unique_lock lock(lock_);
  while (!stopping_) {
    if (!armed_ || cancelled_) {
      idle_ = true;
      wake_.wait(lock);
      continue;
    }
    idle_ = false;
    if (Clock::now() < deadline_) {
      watching_until_ = deadline_;
      wake_.wait_until(lock, watching_until_);
      continue;
    }
    // Still under the lock: the call cannot disarm and go on to another one while it is cancelled.
    try {
      cancel_();
    } catch (const std::exception&) {
      // The call is told all the same; a failed cancel leaves it to end by itself.
    }
    cancelled_ = true;
  }
}

}  // namespace vigilato
