#include "platform/service_manager.h"

namespace vigilato {

// The service control manager speaks through its own API (StartServiceCtrlDispatcher and the control
// handler), not through these.
bool NotifyServiceManager(const std::string& /*state*/) { return false; }

std::optional<std::chrono::milliseconds> WatchdogKeepAliveInterval() { return std::nullopt; }

void CatchReloadRequest() {}

bool TakeReloadRequest() { return false; }

}  // namespace vigilato
