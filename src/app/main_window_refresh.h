// What the shown main window reads again every second, in one call, so that every shell refreshes the
// same things: the connection line (the worker may have connected, or lost the database, since the
// window opened), the alias and host line, the Start/Stop and settings buttons, and the status area.
// And the one rule for a status value's hover text, wherever the value is cut.
#pragma once

#include <filesystem>
#include <string>

#include "app/desktop_content.h"
#include "app/status_area.h"
#include "app/worker_control.h"
#include "app/worker_status.h"
#include "config/settings.h"

namespace vigilato {

class ServiceView;
class TDM;

struct MainWindowRefresh {
  MainWindowContent window;
  StatusAreaContent status_area;
};

MainWindowRefresh RefreshMainWindow(WorkerControl::State state, const WorkerStatusSnapshot& status,
                                    const TDM& dm, const SettingsValues& values,
                                    const std::filesystem::path& log_folder);

// The same over the Windows service that runs the worker (app/service_view.h): its connection, its
// buttons, its status.
MainWindowRefresh RefreshServiceWindow(const ServiceView& view, const SettingsValues& values,
                                       const std::filesystem::path& log_folder);

// The hover text of a status value as drawn: the whole text wherever it does not show whole, cut by the
// model (its length) or by the screen (a font wider than the program's own); none where it shows whole.
std::string StatusValueHover(const StatusAreaLine& line, bool cut_on_screen);

}  // namespace vigilato
