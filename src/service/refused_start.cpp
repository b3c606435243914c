/*
 * Carries a refused start through the service dispatcher: the reason waits in one process-wide
 * string until the service's main function logs it and then reports the stop.
 */
#include "service/refused_start.h"

#include "service/service_status.h"

namespace vigilato::service {
namespace {

// No lock guards this string, so it must be written before the dispatcher starts the thread that
// reads it.
std::wstring& Refusal() {
  static std::wstring why;
  return why;
}

DWORD WINAPI AnswerNothing(DWORD control, DWORD /*event*/, LPVOID /*data*/, LPVOID /*context*/) {
  return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
}

}  // namespace

void SetRefusal(const std::wstring& why) { Refusal() = why; }

void ReportToEventLog(const std::wstring& text) {
  HANDLE source = RegisterEventSourceW(nullptr, L"Vigilato");
  if (source == nullptr) return;
  const wchar_t* strings[] = {text.c_str()};
  ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(source);
}

void WINAPI RefusedServiceMain(DWORD /*argc*/, LPWSTR* argv) {
  // Registered first because the status report needs the handle; without one, the reason still
  // reaches the event log.
  const SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerExW(
      argv != nullptr && argv[0] != nullptr ? argv[0] : L"Vigilato", AnswerNothing, nullptr);
  ReportToEventLog(L"O serviço Vigilato não iniciou: " + Refusal());
  if (handle == nullptr) return;
  ServiceStatus status(handle);
  status.Settled(SERVICE_STOPPED, kRefusedStartExitCode);
}

}  // namespace vigilato::service
