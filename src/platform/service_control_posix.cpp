#include "platform/service_control.h"

namespace vigilato {
namespace {

constexpr const char* kNoServiceHere = "não há serviço do Windows neste sistema";

}  // namespace

// No Windows service runs the worker here: the desktop program runs its own.
ServiceQuery ServiceControl::Query() const {
  ServiceQuery query;
  query.state = ServiceRunState::kNotInstalled;
  return query;
}

std::string ServiceControl::Start() { return kNoServiceHere; }

std::string ServiceControl::Pause() { return kNoServiceHere; }

std::string ServiceControl::Continue() { return kNoServiceHere; }

std::string ServiceControl::SettingsChanged() { return kNoServiceHere; }

}  // namespace vigilato
