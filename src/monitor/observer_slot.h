// One hook of the worker: set from any thread, called on the worker thread. Its lock keeps the hook from
// being replaced or dropped while it runs.
#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace vigilato {

template <typename Report>
class ObserverSlot {
 public:
  using Observer = std::function<void(const Report&)>;

  void Set(Observer observer) {
    const std::lock_guard guard(lock_);
    observer_ = std::move(observer);
  }

  void Notify(const Report& report) {
    const std::lock_guard guard(lock_);
    if (observer_) observer_(report);
  }

  // The same with the report `make()` gives, made only when there is a hook.
  template <typename MakeReport>
  void NotifyWith(MakeReport&& make) {
    const std::lock_guard guard(lock_);
    if (observer_) observer_(make());
  }

 private:
  std::mutex lock_;
  Observer observer_;
};

}  // namespace vigilato
