// The settings command of the window and the tray where the Windows service runs the worker: the
// configuration dialog as always (its look-ups of aliases and hosts use the desktop's own database module,
// closed again afterwards), and once the user confirmed, the settings read back and the service told to
// read them again (PARAMCHANGE). The desktop's worker waits at its gate all along and connects nothing.
#pragma once

#include <functional>
#include <string>

namespace vigilato {

class ServiceView;
class TDM;
class TSettings;

// Said when the settings were saved but the service could not be told; the reason follows.
inline constexpr const char* kServiceNotToldPrefix =
    "As configurações foram gravadas, mas o serviço não pôde ser avisado: ";

// True when the user confirmed. An error of the dialog goes to `report`; the service is told on the view's
// own thread, and a refusal comes with a later refresh of the view (ServiceView::TakeRefusals).
bool EditSettingsForService(TSettings& settings, TDM& dm, ServiceView& view,
                            const std::function<void(const std::string&)>& report);

}  // namespace vigilato
