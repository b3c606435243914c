// vigilato-headless: runs the monitoring worker as the desktop program does,
// without any window.
//
//   vigilato-headless [--change-prices SECONDS]
//
// The settings come from Vigilato.ini beside the executable, the database from
// the alias file in the Windows folder, and the logs go to LOG under the
// current folder, as for the desktop program. For the demo, --change-prices
// changes the price of three random items every SECONDS seconds through a
// second attachment in this process (the embedded engine lets only one process
// open the file). Runs until interrupted (Ctrl+C) or terminated; on Windows
// also until its console is closed, or the user logs off, or the system shuts
// down.
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "config/alias_file.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "demo_price_changer.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/console_termination.h"

namespace {

constexpr const char* kUsage = "usage: vigilato-headless [--change-prices SECONDS]\n";
constexpr int kItemsPerRound = 3;

// 0 when the option is absent; -1 when the command line is wrong.
int ParseChangeInterval(int argc, char** argv) {
  if (argc == 1) return 0;
  if (argc != 3 || std::string(argv[1]) != "--change-prices") return -1;
  const int seconds = std::atoi(argv[2]);
  return seconds > 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int change_interval = ParseChangeInterval(argc, argv);
  if (change_interval < 0) {
    std::cerr << kUsage;
    return 2;
  }
  vigilato::CatchConsoleTermination();

  vigilato::TSettings settings;
  vigilato::TDM dm;
  vigilato::TThreadMonitoraPreco worker(dm, settings);
  worker.SetPausedCallback(
      [](bool paused) { std::cout << (paused ? "worker paused" : "worker running") << std::endl; });

  const vigilato::SettingsValues values = settings.Values();
  std::cout << "settings: " << settings.SettingsFileName().string() << " (alias \"" << values.AliasOrv
            << "\", host \"" << values.HostClone << "\", sending \"" << values.TipoEnvio << "\")"
            << std::endl;
  try {
    worker.DMConectar();
  } catch (const std::exception& error) {
    std::cerr << "connecting the database failed: " << error.what() << std::endl;
  }
  worker.SetActive(true);
  if (!dm.Connected()) {
    // Without a window no one can press Start: the cycle reconnects by itself,
    // waiting longer after each failure, and logs every failure.
    std::cerr << "the database is not connected; the worker keeps trying" << std::endl;
  }
  worker.Resume();

  std::unique_ptr<vigilato::DemoPriceChanger> changer;
  if (change_interval > 0) {
    changer =
        std::make_unique<vigilato::DemoPriceChanger>(vigilato::DefaultAliasFilePath(), values.AliasOrv,
                                                     std::chrono::seconds(change_interval), kItemsPerRound);
  }

  while (!vigilato::WaitForConsoleTermination(std::chrono::milliseconds(200)) && !worker.Finished()) {
  }
  std::cout << "stopping" << std::endl;
  changer.reset();
  worker.Stop();
  try {
    dm.Disconnect();  // before the end is reported done: Windows may end the process right after
  } catch (const std::exception& error) {
    std::cerr << "closing the database failed: " << error.what() << std::endl;
  }
  std::cout << "stopped" << std::endl;
  vigilato::ConsoleTerminationDone();
  return 0;
}
