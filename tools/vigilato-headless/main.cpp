// vigilato-headless: runs the monitoring worker as the desktop program does,
// without any window: a thin host over the application model's UnattendedHost.
//
//   vigilato-headless [--change-prices SECONDS]
//
// The settings come from Vigilato.ini beside the executable, the database from
// the alias file in the Windows folder, and the logs go to LOG under the
// current folder, as for the desktop program. One worker runs per station: when
// another process holds the worker guard (platform/worker_guard.h), it says so
// on stderr and ends with exit code 3. For the demo, --change-prices changes the
// price of three random items every SECONDS seconds through a second attachment
// in this process (the embedded engine lets only one process open the file).
//
// Runs until interrupted (Ctrl+C) or terminated (SIGTERM); on Windows also until
// its console is closed, or the user logs off, or the system shuts down. On
// POSIX systems SIGHUP re-reads Vigilato.ini and the station's identity, as the
// configuration dialog does. Under systemd (Type=notify) it tells the manager
// when it is ready, reloading and stopping, and keeps its watchdog fed while the
// worker's thread lives.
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

constexpr const char* kUsage = "usage: vigilato-headless [--change-prices SECONDS]\n";
constexpr int kItemsPerRound = 3;
constexpr int kExitWorkerRunsElsewhere = 3;
constexpr const char* kEndLogLine = "Pedido de término recebido: monitor encerrado";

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

// Serves the host until a termination request comes or the worker ends: SIGHUP's reloads, the service
// manager told of them, its watchdog fed.
void ServeUntilTerminated(UnattendedHost& host) {
  const std::optional<std::chrono::milliseconds> keep_alive = vigilato::WatchdogKeepAliveInterval();
  Clock::time_point next_keep_alive = Clock::now();
  std::optional<WorkerControl::State> shown;
  bool reloading = false;
  while (!vigilato::WaitForConsoleTermination(std::chrono::milliseconds(100)) && !host.WorkerEnded()) {
    host.Serve(std::chrono::milliseconds(100));
    if (vigilato::TakeReloadRequest()) {
      std::cout << "reloading the settings" << std::endl;
      vigilato::NotifyServiceManager("RELOADING=1\nSTATUS=Relendo as configurações");
      host.RequestReload();
      reloading = true;
    } else if (reloading && !host.ReloadPending()) {
      reloading = false;
      const vigilato::SettingsValues values = host.Host().Settings()->Values();
      std::cout << "settings reloaded (alias \"" << values.AliasOrv << "\", host \"" << values.HostClone
                << "\")" << std::endl;
      vigilato::NotifyServiceManager("READY=1\nSTATUS=Monitorando");
    }
    if (const WorkerControl::State state = host.CurrentState(); state != shown) {
      shown = state;
      std::cout << StateText(state) << std::endl;
    }
    if (keep_alive && Clock::now() >= next_keep_alive) {
      vigilato::NotifyServiceManager("WATCHDOG=1");
      next_keep_alive = Clock::now() + *keep_alive;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int change_interval = ParseChangeInterval(argc, argv);
  if (change_interval < 0) {
    std::cerr << kUsage;
    return 2;
  }
  vigilato::CatchConsoleTermination();
  vigilato::CatchReloadRequest();  // after the termination requests, which take SIGHUP too

  const vigilato::WorkerGuard guard;
  UnattendedHost host(guard);
  const UnattendedHost::StartResult started = host.Start();
  if (started == UnattendedHost::StartResult::kRefused) {
    std::cerr << "vigilato-headless: " << vigilato::WorkerRunsElsewhereText(guard) << std::endl;
    vigilato::NotifyServiceManager("STATUS=" + vigilato::WorkerRunsElsewhereText(guard));
    return kExitWorkerRunsElsewhere;
  }
  const vigilato::SettingsValues values = host.Host().Settings()->Values();
  std::cout << "settings: " << host.Host().SettingsFile().string() << " (alias \"" << values.AliasOrv
            << "\", host \"" << values.HostClone << "\", sending \"" << values.TipoEnvio << "\")"
            << std::endl;
  if (started == UnattendedHost::StartResult::kWaitingForDatabase) {
    // The failure is in the monitor log; the worker keeps trying, waiting longer after each failure.
    std::cerr << "the database is not connected; the worker keeps trying" << std::endl;
  }
  // Ready: a database that is down is retried by the worker, never a reason to be restarted.
  vigilato::NotifyServiceManager(std::string("READY=1\nSTATUS=") +
                                 (started == UnattendedHost::StartResult::kMonitoring
                                      ? "Monitorando"
                                      : "Monitorando; o banco de dados ainda não respondeu"));

  std::unique_ptr<vigilato::DemoPriceChanger> changer;
  if (change_interval > 0) {
    changer = std::make_unique<vigilato::DemoPriceChanger>(
        host.Host().AliasFile(), values.AliasOrv, std::chrono::seconds(change_interval), kItemsPerRound);
  }

  ServeUntilTerminated(host);
  std::cout << "stopping" << std::endl;
  vigilato::NotifyServiceManager("STOPPING=1");
  changer.reset();
  // The database is closed before the end is reported done: Windows may end the process right after.
  host.End(false, kEndLogLine);
  std::cout << "stopped" << std::endl;
  vigilato::ConsoleTerminationDone();
  return 0;
}
