// The station's Windows service "Vigilato" (vigilato-service.exe of the installation folder), for the
// installer's option to monitor with nobody logged on: registered with its start, recovery, description,
// account and who may control it, its folders' rights granted; stopped before its files are replaced and
// started again after; stopped and removed by the uninstaller. Report lines: "V" for each thing done, "B"
// for each that failed (exit 1), "A" for a recovery setting Windows did not take (the service still
// works; the installer says so).
#pragma once

#include <string>

#include "report.h"

namespace station_service {

// 0 with an "I" line (its program) when the service is registered, 1 when it is not.
int Installed(Report& report);
// Registers the service for the installation in `folder`, or brings a registered one up to date.
int Register(const std::wstring& folder, Report& report);
// Stops the service and waits, at most a minute, until it has stopped and its process has ended; 0 also
// when it is not registered or not running.
int Stop(Report& report);
int Start(Report& report);
// Stops the service as Stop does, then removes it.
int Remove(Report& report);

}  // namespace station_service
