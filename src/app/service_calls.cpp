/*
 * Runs the calls to the service manager one at a time on a separate thread, so that queuing one
 * does not wait for the manager. AskState and Send add to the queue, Run takes calls from its
 * front, files the results and invokes the answered callback, and Take collects them. Both sides
 * meet only in Shared, under its mutex; its one condition variable signals new work, a finished
 * call and the end.
 */
#include "app/service_calls.h"

#include <utility>

namespace vigilato {

// Owned jointly by the object and its thread, so a detached thread can still lock the mutex after
// the destructor has returned. The ServiceControl is only referenced and must outlive a call left
// under way.
struct ServiceCalls::Shared {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  // A query is a call with no order.
  std::deque<std::optional<ServiceOrder>> waiting;
  bool calling = false;
  bool calling_order = false;
  bool ending = false;
  Answers answers;
  std::function<void()> answered;
};

namespace {

std::string Call(ServiceControl& control, ServiceOrder order) {
  switch (order) {
    case ServiceOrder::kStart:
      return control.Start();
    case ServiceOrder::kPause:
      return control.Pause();
    case ServiceOrder::kContinue:
      return control.Continue();
    case ServiceOrder::kSettingsChanged:
      return control.SettingsChanged();
  }
  return "";
}

}  // namespace

ServiceCalls::ServiceCalls(ServiceControl& control, std::chrono::milliseconds end_wait_limit)
    : shared_(std::make_shared<Shared>()), end_wait_limit_(end_wait_limit) {
  thread_ = std::thread(&ServiceCalls::Run, shared_, std::ref(control));
}

ServiceCalls::~ServiceCalls() {
  std::unique_lock lock(shared_->mutex);
  shared_->ending = true;
  // Orders still waiting are dropped without being sent.
  shared_->waiting.clear();
  shared_->answered = nullptr;
  shared_->changed.notify_all();
  // A call under way is waited for only so long: the session's end has its bound.
  const bool ended = shared_->changed.wait_for(lock, end_wait_limit_, [&] { return !shared_->calling; });
  lock.unlock();
  if (ended) {
    // The join also waits for an answered callback in progress, since calling is already false by
    // then. That callback must therefore not destroy this object: it would be joining its own
    // thread.
    thread_.join();
  } else {
    thread_.detach();  // it keeps what it shares alive and ends after its call
  }
}

void ServiceCalls::SetAnswered(std::function<void()> answered) {
  const std::lock_guard lock(shared_->mutex);
  shared_->answered = std::move(answered);
}

void ServiceCalls::AskState() {
  const std::lock_guard lock(shared_->mutex);
  for (const std::optional<ServiceOrder>& call : shared_->waiting) {
    if (!call) return;
  }
  // A query under way will answer this request too. An order under way may change the state, so a
  // query is queued behind it.
  if (shared_->calling && !shared_->calling_order) return;
  shared_->waiting.emplace_back(std::nullopt);
  shared_->changed.notify_all();
}

void ServiceCalls::Send(ServiceOrder order) {
  const std::lock_guard lock(shared_->mutex);
  shared_->waiting.emplace_back(order);
  shared_->changed.notify_all();
}

ServiceCalls::Answers ServiceCalls::Take() {
  const std::lock_guard lock(shared_->mutex);
  // Leaves the answers empty, so each result is handed out once.
  return std::exchange(shared_->answers, Answers{});
}

bool ServiceCalls::OrderUnderWay() const {
  const std::lock_guard lock(shared_->mutex);
  if (shared_->calling && shared_->calling_order) return true;
  for (const std::optional<ServiceOrder>& call : shared_->waiting) {
    if (call) return true;
  }
  return false;
}

bool ServiceCalls::WaitUntilIdle(std::chrono::milliseconds limit) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, limit,
                                   [&] { return !shared_->calling && shared_->waiting.empty(); });
}

void ServiceCalls::Run(const std::shared_ptr<Shared>& shared, ServiceControl& control) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->changed.wait(lock, [&] { return shared->ending || !shared->waiting.empty(); });
    if (shared->ending) return;
    const std::optional<ServiceOrder> call = shared->waiting.front();
    shared->waiting.pop_front();
    // Set before the mutex is released, so the call just taken off the queue still counts for
    // OrderUnderWay and WaitUntilIdle.
    shared->calling = true;
    shared->calling_order = call.has_value();
    lock.unlock();
    // The manager is asked with nothing held: the window's thread takes answers and queues calls meanwhile.
    std::optional<ServiceQuery> query;
    std::string refusal;
    if (call) {
      refusal = Call(control, *call);
    } else {
      query = control.Query();
    }
    lock.lock();
    shared->calling = false;
    if (call) {
      // Orders pile up until taken, each with its own outcome, while a newer query result replaces
      // the older one.
      shared->answers.orders.push_back({*call, std::move(refusal)});
    } else {
      shared->answers.query = std::move(query);
    }
    shared->changed.notify_all();
    if (shared->ending) return;
    if (shared->answered) {
      // The copy is called with the mutex released, so the callback may use Take or Send without
      // deadlock, and SetAnswered may replace the original meanwhile. It runs on this thread, not
      // on the one that queued the call.
      const std::function<void()> answered = shared->answered;
      lock.unlock();
      answered();
      lock.lock();
    }
  }
}

}  // namespace vigilato
