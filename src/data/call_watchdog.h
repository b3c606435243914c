// Ends a call that has not returned within a time limit, from a thread of its own: the client library
// of the database has no time-out of its own for a server that accepts a request and never answers, and
// a call that never returns would stop monitoring for good.
//
// One thread per watchdog, started by the first call, asleep between deadlines: arming and disarming a
// call take a lock and read the clock, and wake the thread only when it sleeps without a deadline, so a
// pass of thousands of quick calls costs it about one wake-up. A call that has disarmed is never
// cancelled: the cancel runs under the lock that disarming takes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vigilato {

class CallWatchdog {
 public:
  // Ends the call in progress from the watchdog's thread (e.g. closes the connection under it).
  using Cancel = std::function<void()>;

  CallWatchdog(std::chrono::milliseconds limit, Cancel cancel);
  ~CallWatchdog();  // stops the thread; no call may be armed then
  CallWatchdog(const CallWatchdog&) = delete;
  CallWatchdog& operator=(const CallWatchdog&) = delete;

  // The limit of the calls armed from now on.
  void SetLimit(std::chrono::milliseconds limit);
  std::chrono::milliseconds Limit() const;

  // Ends the call armed now at once, and every call armed later as soon as it begins: the program is
  // ending and waits for no answer of the database.
  void EndCallsNow();

  // A call begins. Calls on one watchdog follow one another; they never overlap.
  void Arm();
  // The call has returned. True when the watchdog cancelled it first: the call then counts as ended by
  // the watchdog, whatever it returned.
  bool Disarm();

 private:
  void Watch();

  mutable std::mutex lock_;
  std::condition_variable wake_;
  const Cancel cancel_;
  std::chrono::milliseconds limit_;
  bool armed_ = false;
  bool cancelled_ = false;
  bool stopping_ = false;
  // The thread sleeps with no deadline (nothing armed), or until `watching_until_`.
  bool idle_ = true;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::steady_clock::time_point watching_until_;
  std::thread thread_;
};

}  // namespace vigilato
