// A start the service refuses before any work: its data folder not given, missing, or a link. It has no
// LOG to write to then, so it tells Windows' event log (Application, source "Vigilato") why, and reports
// STOPPED with a failure of its own, so the manager's recovery actions try again later (a technician may
// have mended the folder by then).
#pragma once

#include <windows.h>

#include <string>

namespace vigilato::service {

// The service's exit code when it refused to start.
inline constexpr DWORD kRefusedStartExitCode = 2;

// Why the start is refused, for RefusedServiceMain; set before the dispatcher starts.
void SetRefusal(const std::wstring& why);

// The ServiceMain of a refused start, for the dispatch table under the service's name.
void WINAPI RefusedServiceMain(DWORD argc, LPWSTR* argv);

// The text in Windows' event log (also usable where no service manager runs).
void ReportToEventLog(const std::wstring& text);

}  // namespace vigilato::service
