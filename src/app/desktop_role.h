// What the desktop program is on this machine: the host of the station's worker, as it has always been,
// or, where the Windows service "Vigilato" is installed and not disabled, the operator's view and control
// of that service, running no worker of its own (the service holds the worker guard).
#pragma once

#include "platform/service_control.h"

namespace vigilato {

enum class DesktopRole { kRunWorker, kViewService };

// A service that exists is the station's worker, also when this user cannot read its state; one that is
// disabled runs nothing. Where the service control manager cannot be asked at all, nothing says a service
// exists: the desktop runs the worker (the worker guard still keeps it to one).
DesktopRole DecideDesktopRole(const ServiceQuery& query);

// The role on this machine, asking the service control manager (on Linux: always the worker).
DesktopRole DesktopRoleHere(const ServiceControl& service);

}  // namespace vigilato
