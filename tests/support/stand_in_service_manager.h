// The service control manager as a test sets it, recording the controls sent. Linux has no service
// manager; the desktop's view asks this one on its own thread, as it asks the real one. A start may be
// held (as the manager holds StartService while a service starts) until the test lets it go.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/service_control.h"

namespace vigilato::testing {

class StandInManager : public ServiceControl {
 public:
  ServiceQuery Query() const override {
    const std::lock_guard lock(mutex_);
    ++queries_answered_;
    return query;
  }
  std::string Start() override {
    std::unique_lock lock(mutex_);
    start_under_way_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !hold_start_; });
    start_under_way_ = false;
    return SentLocked("start");
  }
  std::string Pause() override { return Record("pause"); }
  std::string Continue() override { return Record("continue"); }
  std::string SettingsChanged() override { return Record("paramchange"); }

  // Set by the test while no call is under way (or while a held start waits), read on the view's thread.
  void Set(const ServiceQuery& new_query) {
    const std::lock_guard lock(mutex_);
    query = new_query;
  }
  void Refuse(std::string why) {
    const std::lock_guard lock(mutex_);
    refusal = std::move(why);
  }
  std::vector<std::string> Sent() const {
    const std::lock_guard lock(mutex_);
    return sent;
  }
  void ClearSent() {
    const std::lock_guard lock(mutex_);
    sent.clear();
  }
  int QueriesAnswered() const {
    const std::lock_guard lock(mutex_);
    return queries_answered_;
  }
  // A start waits until ReleaseStart.
  void HoldStart() {
    const std::lock_guard lock(mutex_);
    hold_start_ = true;
  }
  void WaitUntilStartUnderWay() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return start_under_way_; });
  }
  void ReleaseStart() {
    const std::lock_guard lock(mutex_);
    hold_start_ = false;
    changed_.notify_all();
  }

  ServiceQuery query;
  std::vector<std::string> sent;
  std::string refusal;

 private:
  std::string Record(const char* control) {
    const std::lock_guard lock(mutex_);
    return SentLocked(control);
  }
  std::string SentLocked(const char* control) {
    sent.emplace_back(control);
    return refusal;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  mutable int queries_answered_ = 0;
  bool hold_start_ = false;
  bool start_under_way_ = false;
};

}  // namespace vigilato::testing
