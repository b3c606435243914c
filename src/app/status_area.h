// The main window's status area: what the worker has been doing, as lines of plain text the shells
// draw below the window's own controls and refresh while the window is shown (every second).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/worker_control.h"
#include "app/worker_status.h"

namespace vigilato {

class TDM;

// How often a shown window reads the status again.
inline constexpr int kStatusRefreshMilliseconds = 1000;

struct StatusAreaLine {
  std::string caption;  // "Monitoramento:", "Último erro:", ...
  std::string value;
  std::string hover;  // the whole text where the value is cut short; empty when it is not
  friend bool operator==(const StatusAreaLine&, const StatusAreaLine&) = default;
};

struct StatusAreaContent {
  std::vector<StatusAreaLine> lines;
  // The folder the log files are written to, as the program really uses it, and the button's caption.
  std::filesystem::path log_folder;
  static constexpr const char* kOpenLogFolder = "Abrir pasta";
  friend bool operator==(const StatusAreaContent&, const StatusAreaContent&) = default;
};

// Values cut longer than this many characters show the whole text on hover.
inline constexpr std::size_t kStatusValueMaxChars = 60;

// The status area's lines: the worker's state, the last detection pass, the last publication the service
// accepted, the rows still pending, the last error, the service addressed, the log folder and
// the program's version.
StatusAreaContent DescribeStatusArea(WorkerControl::State state, const WorkerStatusSnapshot& status,
                                     const std::filesystem::path& log_folder);

// Whether the window shows the database connected. While the worker waits at its gate the main thread
// is the database module's only user and asks it; otherwise the worker's last report counts (the module
// is the worker's then). Start-up records the connection before the worker runs, so a report is there.
bool ConnectionShown(WorkerControl::State state, const WorkerStatusSnapshot& status, const TDM& dm);

// The service in the program's words: "produção", "homologação" or "outro aplicativo", with its address.
std::string DescribeService(const std::string& base_address);

}  // namespace vigilato
