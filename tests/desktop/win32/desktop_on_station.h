// The desktop program over a station database on a Firebird server, in-process: the station's alias is in
// the Windows folder's alias file (as at a station; tests/windows/station_on_firebird_server.sh writes it),
// the settings file names it and one of the station's hosts, and the program is started as at log-on:
// its worker connects and publishes, its main window and configuration dialog draw the real station.
//
//   DesktopOnStation desktop(station);
//   ASSERT_TRUE(desktop.Start());
//   ASSERT_TRUE(desktop.WaitForPublication());   // the status area shows a request the service accepted
//   desktop.Program().FrmPrincipal()->...
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/win32/win32_desktop_program.h"
#include "desktop/win32/win32_main_thread.h"
#include "support/recording_notifier.h"
#include "support/temp_folder.h"

namespace vigilato::win32_shell::test {

// Where the station is: its alias in the Windows folder's alias file, the host the program works as, and
// the address of the price-service simulator the host's parameters send to.
struct StationOnServer {
  std::string alias;
  std::string host;
  std::string service_address;
};

// The station the test program was started for: its command line's last three arguments, ALIAS HOST
// SERVICE_ADDRESS, once ReadStationArguments has read them.
const StationOnServer& StationUnderTest();
// False when the arguments are missing.
bool ReadStationArguments(int argc, char** argv);

// Adds `hosts` to the station's host parameters (one parameter each), through a connection of its own.
void AddStationHosts(const std::string& alias, const std::vector<std::string>& hosts);
// Marks every row of the monitoring table unsent, so that the next publishing run sends them again.
void MarkStationUnsent(const std::string& alias);

class DesktopOnStation {
 public:
  explicit DesktopOnStation(const StationOnServer& station);
  ~DesktopOnStation();
  DesktopOnStation(const DesktopOnStation&) = delete;
  DesktopOnStation& operator=(const DesktopOnStation&) = delete;

  // Start-up as at log-on; false when it failed.
  bool Start();
  // Serves the thread's messages until the shown main window's status area tells of a request the
  // service accepted; whether it did within `timeout`.
  bool WaitForPublication(std::chrono::milliseconds timeout = std::chrono::minutes(3));
  // The main window's status-area value captioned `caption` ("" when there is no such row).
  std::string StatusValue(const std::string& caption) const;

  DesktopProgram& Program() { return program_; }
  std::filesystem::path SettingsFile() const { return folder_ / "Vigilato.ini"; }
  const testing::RecordingNotifier& Notifier() const { return notifier_; }

 private:
  testing::TempFolder folder_{"vigilato-desktop-station"};
  testing::ScopedCurrentDirectory current_{folder_.Path()};
  testing::RecordingNotifier notifier_;
  MainThreadCalls main_thread_calls_;
  DesktopProgram program_;
};

}  // namespace vigilato::win32_shell::test
