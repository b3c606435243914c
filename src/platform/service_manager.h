// What a program run by a service manager tells it and hears from it, where the system has one (on
// Linux, systemd): its state (ready, reloading, stopping, a status line) and the watchdog's keep-alive,
// through the notification socket systemd names in NOTIFY_SOCKET (the datagram protocol of sd_notify;
// a few lines, so no library is linked for them), and the request to re-read the settings, SIGHUP. On
// Windows the service control manager speaks through its own API instead, and these do nothing.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vigilato {

// Sends one notification ("READY=1", "RELOADING=1", "STOPPING=1", "WATCHDOG=1", "STATUS=...", several
// separated by line ends). False when no manager listens (NOTIFY_SOCKET unset) or the send failed.
bool NotifyServiceManager(const std::string& state);

// How often the manager wants the keep-alive ("WATCHDOG=1"): half its watchdog time, as systemd asks;
// none when it watches no watchdog for this process.
std::optional<std::chrono::milliseconds> WatchdogKeepAliveInterval();

// Installs the handler of the reload request (SIGHUP on POSIX systems), replacing whatever handled it
// before (the termination requests take SIGHUP too, for a desktop program); nothing on Windows.
void CatchReloadRequest();

// True once for each reload request that arrived since the last call.
bool TakeReloadRequest();

// Tells whoever asked for the reloads taken so far that they are done (SIGUSR1 to the process that sent
// the last SIGHUP; AskForReloadAndWait waits for it); nothing on Windows.
void AnswerReloadRequests();

// The reload as systemd's ExecReload runs it: SIGHUP to `pid`, then waits up to `limit` for its answer.
// True when it came; false (with the reason on stderr) when the signal could not be sent or no answer came.
bool AskForReloadAndWait(long pid, std::chrono::milliseconds limit);

// "RELOADING=1" with the monotonic clock's time, as systemd wants it before a reload.
std::string ReloadingNotification();

}  // namespace vigilato
