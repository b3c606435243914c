// What one benchmark run measures, from its command line.
#pragma once

#include <string>
#include <vector>

#include "bench_station.h"

namespace vigilato::bench {

struct BenchOptions {
  std::vector<int> sizes = {1000, 10000, 50000};
  std::vector<Engine> engines = {Engine::kEmbedded, Engine::kServer};
  int repetitions = 5;            // no-change passes and floors per size and engine
  int reference_repetitions = 2;  // passes with a new statement per look-up (slow)
  int publish_size = 10000;       // where the drain, change-to-service and memory are measured
  int drain_rows = 10000;
  int changes = 30;           // price changes timed to the service
  int rss_seconds = 60;       // how long the worker runs while its memory is sampled
  int idle_seconds = 20;      // how long a quiet station's watching is measured
  int idle_small_size = 312;  // the default station's size, measured idle beside publish_size
  std::string tipo_envio = "Combustivel e Item";
  std::string server_password;
  int server_port = 3050;
  std::string work_folder;  // databases and logs; a temporary folder when empty
  std::string results_file = "bench-results.json";
  std::string program;  // the desktop program, for its memory; none when empty
  // The folder of the Windows desktop program (vigilato.exe, the Firebird client beside it) and the
  // script that runs it under Wine (scripts/wine-run), for its idle cost; none when empty.
  std::string windows_program;
  std::string wine_run;
  // The tests' service control program (service-control.exe): with it, vigilato-service.exe of the same
  // folder is measured idle too, as a service of the prefix (scripts/wine-service, beside wine_run).
  std::string service_control;
  std::string self;  // this program, started again to measure the worker alone
  bool smoke = false;
  bool detection_only = false;  // no publishing figures
  bool memory_only = false;     // of the publishing figures, only the memory of one process
};

}  // namespace vigilato::bench
