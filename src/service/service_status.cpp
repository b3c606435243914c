#include "service/service_status.h"

namespace vigilato::service {
namespace {

// Once running: stop, the end of the system (with the time before it that PRESHUTDOWN gives), pause
// and continue, and the settings changed.
constexpr DWORD kControlsWhileUp = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN |
                                   SERVICE_ACCEPT_PRESHUTDOWN | SERVICE_ACCEPT_PAUSE_CONTINUE |
                                   SERVICE_ACCEPT_PARAMCHANGE;

}  // namespace

ServiceStatus::ServiceStatus(SERVICE_STATUS_HANDLE handle) : handle_(handle) {
  status_.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
}

void ServiceStatus::Pending(DWORD state, DWORD wait_hint_milliseconds) {
  const std::lock_guard guard(lock_);
  if (Stopping() && state != SERVICE_STOP_PENDING) return;
  if (status_.dwCurrentState != state) status_.dwCheckPoint = 0;
  status_.dwCurrentState = state;
  ++status_.dwCheckPoint;
  status_.dwWaitHint = wait_hint_milliseconds;
  // Starting and stopping take no control but the end's; pausing and continuing take every one.
  status_.dwControlsAccepted =
      state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING ? 0 : kControlsWhileUp;
  status_.dwWin32ExitCode = NO_ERROR;
  Report();
}

void ServiceStatus::Settled(DWORD state, DWORD service_exit_code) {
  const std::lock_guard guard(lock_);
  if (Stopping() && state != SERVICE_STOPPED) return;
  status_.dwCurrentState = state;
  status_.dwCheckPoint = 0;
  status_.dwWaitHint = 0;
  status_.dwControlsAccepted = state == SERVICE_STOPPED ? 0 : kControlsWhileUp;
  status_.dwWin32ExitCode = service_exit_code == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  status_.dwServiceSpecificExitCode = service_exit_code;
  Report();
}

DWORD ServiceStatus::Current() const {
  const std::lock_guard guard(lock_);
  return status_.dwCurrentState;
}

bool ServiceStatus::Stopping() const { return status_.dwCurrentState == SERVICE_STOP_PENDING; }

void ServiceStatus::Report() { SetServiceStatus(handle_, &status_); }

}  // namespace vigilato::service
