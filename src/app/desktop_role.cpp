/*
 * Leaves the worker to the service once it is known to be installed and not disabled, even if it
 * is stopped at the moment.
 */
#include "app/desktop_role.h"

namespace vigilato {

DesktopRole DecideDesktopRole(const ServiceQuery& query) {
  if (query.state == ServiceRunState::kUnknown || query.state == ServiceRunState::kNotInstalled) {
    return DesktopRole::kRunWorker;
  }
  return query.disabled ? DesktopRole::kRunWorker : DesktopRole::kViewService;
}

DesktopRole DesktopRoleHere(const ServiceControl& service) { return DecideDesktopRole(service.Query()); }

}  // namespace vigilato
