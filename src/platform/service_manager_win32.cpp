#include "platform/service_manager.h"

namespace vigilato {

// The service control manager speaks through its own API (StartServiceCtrlDispatcher and the control
// handler), not through these.
bool NotifyServiceManager(const std::string& /*state*/) { return false; }

std::optional<std::chrono::milliseconds> WatchdogKeepAliveInterval() { return std::nullopt; }

void CatchReloadRequest() {}

bool TakeReloadRequest() { return false; }

void AnswerReloadRequests() {}

bool AskForReloadAndWait(long /*pid*/, std::chrono::milliseconds /*limit*/) { return false; }

std::string ReloadingNotification() { return "RELOADING=1"; }

}  // namespace vigilato
