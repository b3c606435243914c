// The station's Windows service "Vigilato" (vigilato-service.exe of its program folder under
// %ProgramFiles%, told the station's data folder on its command line), for the installer's option to
// monitor with nobody logged on: its program folder made one that only administrators change; registered
// with its start, recovery, description, account, the one privilege it keeps, its own SID and who may
// control it; its data folders' rights set (folder_rights.h); stopped before its files are replaced and
// started again after; stopped and removed by the uninstaller. Report lines: "V" for each thing done, "B"
// for each that failed (exit 1), "A" for a recovery setting Windows did not take (the service still
// works; the installer says so).
#pragma once

#include <string>

#include "report.h"

namespace station_service {

// 0 with an "I" line (its program) when the service is registered, 1 when it is not.
int Installed(Report& report);
// Makes `folder` (made when missing) the service's program folder: owned by the Administrators, its
// rights protected (administrators and the system change it, users and the service read and run it),
// checked; a link where it should be is refused. Done before the installer puts the programs in it.
int PrepareProgramFolder(const std::wstring& folder, Report& report);
// Registers the service, its program in `program_folder` and told `data_folder` on its command line (or
// brings a registered one up to date), and sets the rights of the data folder, its LOG and its Status.
int Register(const std::wstring& program_folder, const std::wstring& data_folder, Report& report);
// Stops the service and waits, at most a minute, until it has stopped and its process has ended; 0 also
// when it is not registered or not running.
int Stop(Report& report);
int Start(Report& report);
// Stops the service as Stop does, then removes it.
int Remove(Report& report);

}  // namespace station_service
