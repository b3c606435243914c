/*
 * Asks the service control manager about one service and passes controls on to it. Each call opens
 * its own handles, with just the rights that call needs, and closes them on return, so only the
 * name lasts between calls. Query reports a failure in its result's state and error, while the
 * controls return the failing call's text, or nothing on success.
 */
#include <windows.h>

#include <memory>
#include <vector>

#include "platform/service_control.h"

namespace vigilato {
namespace {

// unique_ptr calls this only for a handle that is not null, so a failed open needs no closing.
struct HandleCloser {
  void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, HandleCloser>;

// Lengths are passed explicitly, so no terminator is counted; empty text gives length 0 and an
// empty result.
std::wstring Wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// `what` names the system call that failed: a disabled service refuses to start with
// "StartService: erro 1058".
std::string ErrorText(const char* what, DWORD error) {
  if (error == ERROR_ACCESS_DENIED) return std::string(what) + ": acesso negado";
  return std::string(what) + ": erro " + std::to_string(error);
}

ServiceRunState StateOf(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED:
      return ServiceRunState::kStopped;
    case SERVICE_START_PENDING:
      return ServiceRunState::kStartPending;
    case SERVICE_STOP_PENDING:
      return ServiceRunState::kStopPending;
    case SERVICE_RUNNING:
      return ServiceRunState::kRunning;
    case SERVICE_CONTINUE_PENDING:
      return ServiceRunState::kContinuePending;
    case SERVICE_PAUSE_PENDING:
      return ServiceRunState::kPausePending;
    case SERVICE_PAUSED:
      return ServiceRunState::kPaused;
    default:
      return ServiceRunState::kUnknown;
  }
}

// The code a stopped service ended with: its own, or Windows' error; none for one that has not run since
// the machine started (Windows says ERROR_SERVICE_NEVER_STARTED then, which is no failure).
unsigned long ExitCodeOf(const SERVICE_STATUS_PROCESS& status) {
  // Windows' code 1066 only points to the service's own code: 1066 with a specific code of 3 gives
  // 3, while a plain 5 stays 5.
  if (status.dwWin32ExitCode == ERROR_SERVICE_SPECIFIC_ERROR) return status.dwServiceSpecificExitCode;
  if (status.dwWin32ExitCode == ERROR_SERVICE_NEVER_STARTED) return 0;
  return status.dwWin32ExitCode;
}

// Start type and whether it is disabled; false when the configuration cannot be read.
bool ReadStartType(SC_HANDLE service, ServiceQuery& query) {
  DWORD needed = 0;
  // Called without a buffer only to learn the size: the strings the structure points to lie in the
  // same buffer, so its own size would not do. A size still 0 means the call failed for another
  // reason.
  QueryServiceConfigW(service, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<unsigned char> buffer(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  if (!QueryServiceConfigW(service, config, needed, &needed)) return false;
  query.disabled = config->dwStartType == SERVICE_DISABLED;
  query.automatic_start = config->dwStartType == SERVICE_AUTO_START ||
                          config->dwStartType == SERVICE_BOOT_START ||
                          config->dwStartType == SERVICE_SYSTEM_START;
  return true;
}

// The service opened with `access`, or why not.
ServiceHandle OpenNamed(const std::string& name, DWORD access, std::string& error) {
  // Closed on return; the service's handle stays valid without it.
  const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) {
    error = ErrorText("OpenSCManager", GetLastError());
    return nullptr;
  }
  ServiceHandle service(OpenServiceW(manager.get(), Wide(name).c_str(), access));
  if (!service) error = ErrorText("OpenService", GetLastError());
  return service;
}

// `access` must be the right Windows demands for `control`. An empty result means the control was
// taken, not that the new state is reached: after a pause, Query may still say kPausePending.
std::string SendControl(const std::string& name, DWORD control, DWORD access) {
  std::string error;
  const ServiceHandle service = OpenNamed(name, access, error);
  if (!service) return error;
  SERVICE_STATUS status{};
  if (!ControlService(service.get(), control, &status)) return ErrorText("ControlService", GetLastError());
  return "";
}

}  // namespace

ServiceQuery ServiceControl::Query() const {
  ServiceQuery query;
  query.system_uptime = std::chrono::milliseconds(GetTickCount64());
  const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) {
    // The state stays kUnknown, its default, as nothing was learned about the service.
    query.error = ErrorText("OpenSCManager", GetLastError());
    return query;
  }
  ServiceHandle service(
      OpenServiceW(manager.get(), Wide(name_).c_str(), SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG));
  if (!service) {
    // Kept before the second attempt below, which would replace it: the text reported is that of
    // the first refusal.
    const DWORD error = GetLastError();
    query.state = error == ERROR_SERVICE_DOES_NOT_EXIST ? ServiceRunState::kNotInstalled
                                                        : ServiceRunState::kUnreachable;
    // Installed, but this user may not read its configuration: its status may still be open to it.
    if (query.state == ServiceRunState::kUnreachable) {
      // On this path the start type is never read, so `disabled` and `automatic_start` stay false,
      // meaning not known.
      service.reset(OpenServiceW(manager.get(), Wide(name_).c_str(), SERVICE_QUERY_STATUS));
      if (!service) query.error = ErrorText("OpenService", error);
    }
    if (!service) return query;
  } else {
    // A failure here is passed over: both flags stay false and the state is still read.
    ReadStartType(service.get(), query);
  }
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  // This form of the status carries the process id, which the older SERVICE_STATUS lacks.
  if (!QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                            sizeof status, &needed)) {
    query.state = ServiceRunState::kUnreachable;
    query.error = ErrorText("QueryServiceStatusEx", GetLastError());
    return query;
  }
  query.state = StateOf(status.dwCurrentState);
  query.process_id = status.dwProcessId;
  query.exit_code = ExitCodeOf(status);
  return query;
}

std::string ServiceControl::Start() {
  std::string error;
  const ServiceHandle service = OpenNamed(name_, SERVICE_START, error);
  if (!service) return error;
  // Success means the start was accepted; the service may still be in kStartPending when this
  // returns.
  if (!StartServiceW(service.get(), 0, nullptr)) {
    const DWORD start_error = GetLastError();
    // Started meanwhile (by Windows' delayed start, or another click): what was asked is done.
    if (start_error != ERROR_SERVICE_ALREADY_RUNNING) return ErrorText("StartService", start_error);
  }
  return "";
}

std::string ServiceControl::Pause() {
  return SendControl(name_, SERVICE_CONTROL_PAUSE, SERVICE_PAUSE_CONTINUE);
}

std::string ServiceControl::Continue() {
  return SendControl(name_, SERVICE_CONTROL_CONTINUE, SERVICE_PAUSE_CONTINUE);
}

// Windows asks SERVICE_PAUSE_CONTINUE of whoever sends PARAMCHANGE.
std::string ServiceControl::SettingsChanged() {
  return SendControl(name_, SERVICE_CONTROL_PARAMCHANGE, SERVICE_PAUSE_CONTINUE);
}

}  // namespace vigilato
