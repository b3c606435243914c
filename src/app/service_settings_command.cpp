#include "app/service_settings_command.h"

#include "app/reporting_errors.h"
#include "app/service_view.h"
#include "app/worker_connection.h"
#include "config/settings.h"
#include "data/database_module.h"

namespace vigilato {

bool EditSettingsForService(TSettings& settings, TDM& dm, ServiceView& view,
                            const std::function<void(const std::string&)>& report) {
  bool confirmed = false;
  RunReportingErrorsTo(
      [&] {
        confirmed = settings.EditParams();
        if (confirmed) settings.LoadParams();
      },
      report);
  // The dialog may have connected an alias to list its hosts: the service is the station's only client.
  CloseQuietly(dm);
  if (!confirmed) return false;
  // A refusal of the manager's comes later, with a refresh of the view, and is shown then.
  view.SettingsSaved();
  return true;
}

}  // namespace vigilato
