// vigilato-headless: runs the monitoring worker as the desktop program does,
// without any window: a thin host over the application model's UnattendedHost.
//
//   vigilato-headless [--change-prices SECONDS]
//   vigilato-headless --reload PID
//
// The settings come from Vigilato.ini beside the executable, the database from
// the alias file in the Windows folder, and the logs go to LOG under the
// current folder, as for the desktop program. One worker runs per station: when
// another process holds the worker guard (platform/worker_guard.h), it says so
// on stderr and waits, trying again every 30 s, and runs the worker once the
// guard is let go (nobody stops monitoring by holding it). For the demo,
// --change-prices changes the price of three random items every SECONDS seconds
// through a second attachment in this process (the embedded engine lets only
// one process open the file).
//
// Runs until interrupted (Ctrl+C) or terminated (SIGTERM); on Windows also until
// its console is closed, or the user logs off, or the system shuts down. The end
// takes no longer than the desktop program's at log-off (kEndWaitLimit): the
// step under way is cut short, and what does not end by then is left. On POSIX
// systems SIGHUP re-reads Vigilato.ini and the station's identity, as the
// configuration dialog does, and answers the process that asked (SIGUSR1) once
// done: --reload PID asks that and waits for the answer, as systemd's ExecReload.
// Under systemd (Type=notify) it says it is ready as soon as its settings are
// read (the database is the worker's to connect, and retried), tells of reloads
// (with the monotonic clock's time) and of its end, and feeds the watchdog only
// while the worker answers.
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/worker_host.h"
#include "config/alias_file.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "demo_price_changer.h"
#include "platform/console_termination.h"
#include "platform/service_manager.h"
#include "platform/worker_guard.h"

namespace {

using vigilato::UnattendedHost;
using vigilato::WorkerControl;
using Clock = std::chrono::steady_clock;

constexpr const char* kUsage =
    "usage: vigilato-headless [--change-prices SECONDS]\n"
    "       vigilato-headless --reload PID\n";
constexpr int kItemsPerRound = 3;
constexpr const char* kEndLogLine = "Pedido de término recebido: monitor encerrado";
constexpr auto kGuardRetryInterval = std::chrono::seconds(30);
// A reload is at most a connection's time-out (120 s) and the identity's queries.
constexpr auto kReloadWaitLimit = std::chrono::seconds(300);
// A step that goes on longer than this (a database call's limit is 120 s, a request's 30 s, and a step
// makes a few) no longer counts as the worker answering: the watchdog is left unfed.
constexpr auto kStepAnswerLimit = std::chrono::minutes(5);

// 0 when the option is absent; -1 when the command line is wrong.
int ParseChangeInterval(int argc, char** argv) {
  if (argc == 1) return 0;
  if (argc != 3 || std::string(argv[1]) != "--change-prices") return -1;
  const int seconds = std::atoi(argv[2]);
  return seconds > 0 ? seconds : -1;
}

const char* StateText(WorkerControl::State state) {
  switch (state) {
    case WorkerControl::State::Running:
      return "worker running";
    case WorkerControl::State::Pausing:
      return "worker pausing";
    case WorkerControl::State::Paused:
      break;
  }
  return "worker paused";
}

// Waits for the worker guard another process holds, trying again every kGuardRetryInterval; the host
// started once it is taken. False when a termination request came first. Reloads asked for meanwhile are
// answered at once: the settings are read when the worker starts.
bool WaitForTheGuard(vigilato::WorkerGuard& guard, UnattendedHost& host) {
  const std::string why = vigilato::WorkerRunsElsewhereText(guard);
  std::cerr << "vigilato-headless: " << why << " Trying again every 30 s." << std::endl;
  vigilato::NotifyServiceManager("READY=1\nSTATUS=" + why);
  Clock::time_point next_try = Clock::now() + kGuardRetryInterval;
  while (!vigilato::WaitForConsoleTermination(std::chrono::milliseconds(200))) {
    if (vigilato::TakeReloadRequest()) vigilato::AnswerReloadRequests();
    if (Clock::now() < next_try) continue;
    next_try = Clock::now() + kGuardRetryInterval;
    if (guard.TryAgain() && host.Begin() != UnattendedHost::StartResult::kRefused) {
      std::cerr << "vigilato-headless: the worker guard was let go; monitoring" << std::endl;
      vigilato::NotifyServiceManager("STATUS=Monitorando");
      return true;
    }
  }
  return false;
}

// Serves the host until a termination request comes or the worker ends: SIGHUP's reloads, the service
// manager told of them, its watchdog fed while the worker answers.
void ServeUntilTerminated(UnattendedHost& host) {
  const std::optional<std::chrono::milliseconds> keep_alive = vigilato::WatchdogKeepAliveInterval();
  Clock::time_point next_keep_alive = Clock::now();
  std::optional<WorkerControl::State> shown;
  bool reloading = false;
  bool connecting = true;
  while (!vigilato::WaitForConsoleTermination(std::chrono::milliseconds(20)) && !host.WorkerEnded()) {
    host.Serve(std::chrono::milliseconds(100));
    if (connecting && !host.ConnectionPending()) {
      connecting = false;
      if (!host.Host().DM()->Connected()) {
        // The failure is in the monitor log; the worker keeps trying, waiting longer after each failure.
        std::cerr << "the database is not connected; the worker keeps trying" << std::endl;
      }
    }
    if (vigilato::TakeReloadRequest()) {
      std::cout << "reloading the settings" << std::endl;
      vigilato::NotifyServiceManager(vigilato::ReloadingNotification() + "\nSTATUS=Relendo as configurações");
      host.RequestReload();
      reloading = true;
    } else if (reloading && !host.ReloadPending()) {
      reloading = false;
      const vigilato::SettingsValues values = host.Host().Settings()->Values();
      std::cout << "settings reloaded (alias \"" << values.AliasOrv << "\", host \"" << values.HostClone
                << "\")" << std::endl;
      vigilato::NotifyServiceManager("READY=1\nSTATUS=Monitorando");
      vigilato::AnswerReloadRequests();
    }
    if (const WorkerControl::State state = host.CurrentState(); state != shown) {
      shown = state;
      std::cout << StateText(state) << std::endl;
    }
    if (keep_alive && Clock::now() >= next_keep_alive && host.Host().WorkerAnswers(kStepAnswerLimit)) {
      vigilato::NotifyServiceManager("WATCHDOG=1");
      next_keep_alive = Clock::now() + *keep_alive;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--reload") {
    return vigilato::AskForReloadAndWait(std::atol(argv[2]), kReloadWaitLimit) ? 0 : 1;
  }
  const int change_interval = ParseChangeInterval(argc, argv);
  if (change_interval < 0) {
    std::cerr << kUsage;
    return 2;
  }
  vigilato::CatchConsoleTermination();
  vigilato::CatchReloadRequest();  // after the termination requests, which take SIGHUP too

  vigilato::WorkerGuard guard;
  UnattendedHost host(guard);
  if (host.Begin() == UnattendedHost::StartResult::kRefused && !WaitForTheGuard(guard, host)) {
    vigilato::NotifyServiceManager("STOPPING=1");
    vigilato::ConsoleTerminationDone();
    return 0;
  }
  const vigilato::SettingsValues values = host.Host().Settings()->Values();
  std::cout << "settings: " << host.Host().SettingsFile().string() << " (alias \"" << values.AliasOrv
            << "\", host \"" << values.HostClone << "\", sending \"" << values.TipoEnvio << "\")"
            << std::endl;
  // Ready once the settings are read: the database is the worker's to connect, and one that is down (or
  // drops every packet) is retried by the worker, never a reason to be restarted.
  vigilato::NotifyServiceManager("READY=1\nSTATUS=Monitorando");

  std::unique_ptr<vigilato::DemoPriceChanger> changer;
  if (change_interval > 0) {
    changer = std::make_unique<vigilato::DemoPriceChanger>(
        host.Host().AliasFile(), values.AliasOrv, std::chrono::seconds(change_interval), kItemsPerRound);
  }

  ServeUntilTerminated(host);
  std::cout << "stopping" << std::endl;
  vigilato::NotifyServiceManager("STOPPING=1");
  changer.reset();
  // The step under way is cut short (a request in flight abandoned: nothing is marked that the price
  // service did not accept), and the end waits no longer than the log-off's bound. The database is
  // closed before the end is reported done: Windows may end the process right after.
  const bool ended = host.End(true, kEndLogLine, Clock::now() + vigilato::kEndWaitLimit);
  std::cout << "stopped" << std::endl;
  vigilato::ConsoleTerminationDone();
  // The host's destructor would wait for what is still busy (a call that cannot be cut short): the
  // process ends without it.
  if (!ended) std::_Exit(0);
  return 0;
}
