// The desktop's calls to the service control manager, off the window's thread: a start alone may take the
// manager 30 s, and the window (and its answer to a log-off) must not wait on it. One thread of its own
// makes the calls one at a time, in the order asked; the window's thread takes the answers when it next
// looks (told through `answered`, called on the calls' thread, that there is something to take).
//
// The end waits for a call under way at most the log-off's bound (kEndWaitLimit); past it the thread is
// left to finish on its own with what it shares (the control outlives the program's model, and the
// process ends soon after).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/service_control.h"

namespace vigilato {

enum class ServiceOrder { kStart, kPause, kContinue, kSettingsChanged };

class ServiceCalls {
 public:
  struct OrderAnswer {
    ServiceOrder order;
    std::string refusal;  // empty when the manager took it
  };
  struct Answers {
    std::optional<ServiceQuery> query;  // the latest query answered since the last take
    std::vector<OrderAnswer> orders;
  };

  ServiceCalls(ServiceControl& control, std::chrono::milliseconds end_wait_limit);
  ~ServiceCalls();
  ServiceCalls(const ServiceCalls&) = delete;
  ServiceCalls& operator=(const ServiceCalls&) = delete;

  // Called on the calls' thread after each answer; set it before the first call it must hear of.
  void SetAnswered(std::function<void()> answered);
  // Asks the manager for the service's state, unless a query is already waiting or under way.
  void AskState();
  void Send(ServiceOrder order);
  // What has been answered since the last take.
  Answers Take();
  // An order (not a query) is waiting or under way.
  bool OrderUnderWay() const;
  // Waits until no call waits or is under way, at most `limit`; whether none is left.
  bool WaitUntilIdle(std::chrono::milliseconds limit) const;

 private:
  struct Shared;
  static void Run(const std::shared_ptr<Shared>& shared, ServiceControl& control);

  std::shared_ptr<Shared> shared_;
  std::chrono::milliseconds end_wait_limit_;
  std::thread thread_;
};

}  // namespace vigilato
