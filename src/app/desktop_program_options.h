// What a desktop program is started with, whichever shell draws it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace vigilato {

class ServiceControl;
class TDM;
class TSettings;
class TThreadMonitoraPreco;

// The configuration dialog behind the settings' EditParams: true when the user confirmed. The worker is
// null while the first-start dialog runs, before the worker exists.
using EditParamsFunction = std::function<bool(TSettings&, TDM&, TThreadMonitoraPreco*)>;

struct DesktopProgramOptions {
  // Vigilato.ini beside the executable unless given.
  std::filesystem::path settings_file;
  // Cortessa.ini in the Windows folder unless given.
  std::filesystem::path alias_file;
  // The configuration dialog; none: EditParams returns false.
  EditParamsFunction edit_params;
  // Shows an error that ended start-up.
  std::function<void(const std::string&)> show_startup_error;
  // Where the Windows service runs the station's worker (app/desktop_role.h): its control, and the program
  // is its view, running no worker of its own. None: the program runs the worker.
  ServiceControl* service = nullptr;
  // Takes the station's worker guard, should the service go from under the program (deleted, or disabled
  // and stopped) and the program run the worker itself.
  std::function<void()> take_worker_guard;
  // The status file the service publishes; STATUS\vigilato-service.status beside the program unless given.
  std::filesystem::path service_status_file;
};

}  // namespace vigilato
