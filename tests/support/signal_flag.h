// A flag one thread raises and another waits for, to order the steps of a threaded test. Built on a
// mutex and a condition variable: std::latch and atomic waits can lose a wake-up in MinGW's runtime.
#pragma once

#include <condition_variable>
#include <mutex>

namespace vigilato::testing {

class SignalFlag {
 public:
  void Raise() {
    const std::lock_guard guard(lock_);
    raised_ = true;
    changed_.notify_all();
  }

  void Wait() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return raised_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool raised_ = false;
};

}  // namespace vigilato::testing
