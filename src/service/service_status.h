// What the service tells the service control manager: its state, the controls it accepts in that state,
// and the checkpoints of a pending state. Thread-safe: the service's thread and the control handler both
// report.
#pragma once

#include <windows.h>

#include <mutex>

namespace vigilato::service {

class ServiceStatus {
 public:
  explicit ServiceStatus(SERVICE_STATUS_HANDLE handle);

  // A pending state (START_PENDING, STOP_PENDING, PAUSE_PENDING, CONTINUE_PENDING): each call is the
  // next checkpoint, so the manager sees progress; `wait_hint` is how long until the next one.
  void Pending(DWORD state, DWORD wait_hint_milliseconds);
  // A settled state (RUNNING, PAUSED, STOPPED); STOPPED with the exit code (0, or the service's own with
  // ERROR_SERVICE_SPECIFIC_ERROR).
  void Settled(DWORD state, DWORD service_exit_code = 0);
  DWORD Current() const;

 private:
  void Report();
  bool Stopping() const;  // under the lock

  SERVICE_STATUS_HANDLE handle_;
  mutable std::mutex lock_;
  SERVICE_STATUS status_{};
};

}  // namespace vigilato::service
