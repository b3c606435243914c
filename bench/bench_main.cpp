// vigilato-bench: measures the detection pass against its floor, the drain of pending rows against bare
// POST round trips, the time from a price change to the price service, and the worker's memory; prints
// one table and writes the figures to a JSON file. scripts/bench runs it with a Firebird server on
// loopback.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "bench_options.h"
#include "bench_station.h"
#include "config/settings.h"
#include "detection_bench.h"
#include "idle_bench.h"
#include "installed_server.h"
#ifdef VIGILATO_BENCH_WITH_SERVICE
#include "abastix_simulator.h"
#include "publish_bench.h"
#endif

namespace vigilato::bench {
namespace {

// Printed when Parse rejects the command line. The defaults quoted here repeat those of
// BenchOptions and have to be changed together with them.
constexpr const char* kUsage =
    "usage: vigilato-bench [options]\n"
    "  --smoke                 1,000 items, one repetition, short publishing figures\n"
    "  --sizes N,N,...         item counts (default 1000,10000,50000)\n"
    "  --detection-only        the detection pass and its floor, no publishing figures\n"
    "  --memory-only           of the publishing figures only the memory: of the program when given,\n"
    "                          else of the worker alone (for a long run of --rss-seconds)\n"
    "  --engines E,E           embedded and/or server (default both)\n"
    "  --repetitions N         passes and floors per size and engine (default 5)\n"
    "  --reference-repetitions N  passes with a new statement per look-up (default 2)\n"
    "  --changes N             price changes timed to the service (default 30)\n"
    "  --rss-seconds N         how long the worker alone runs for its memory (default 60)\n"
    "  --idle-seconds N        how long a quiet station's watching is measured (default 20)\n"
    "  --tipo-envio TEXT       the kind of sending (default \"Combustivel e Item\")\n"
    "  --server-password TEXT  SYSDBA's password (default: read from the Firebird package's file)\n"
    "  --server-port N         the Firebird server's port on 127.0.0.1 (default 3050)\n"
    "  --work DIR              folder for databases and logs (default: a new temporary folder)\n"
    "  --results FILE          where the figures go (default bench-results.json)\n"
    "  --program FILE          the desktop program, to measure its memory too\n"
    "  --windows-program DIR   the x64 build's bin folder: vigilato.exe measured idle under Wine too\n"
    "  --wine-run FILE         the script that runs it (scripts/wine-run; VIGILATO_WINEPREFIX, DISPLAY)\n"
    "  --service-control FILE  the tests' service-control.exe: vigilato-service.exe of the same folder\n"
    "                          measured idle too, as a service of the prefix (scripts/wine-service)\n";

// Empty pieces are dropped, so "1000,,10000," gives two sizes.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> pieces;
  std::stringstream stream(text);
  std::string piece;
  while (std::getline(stream, piece, ',')) {
    if (!piece.empty()) pieces.push_back(piece);
  }
  return pieces;
}

// Fills `options` from the command line, starting from the defaults already in it. False means
// that the usage text should be shown: an unknown option, an unknown engine or a missing value.
// Text that is no number makes std::stoi throw instead, which main reports as an error with exit
// code 1.
bool Parse(int argc, char** argv, BenchOptions& options) {
  bool reference_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but stands last matches none of the branches below and ends in
    // the final else, as an unknown one does.
    const bool has_value = i + 1 < argc;
    if (arg == "--smoke") {
      options.smoke = true;
    } else if (arg == "--memory-only") {
      options.memory_only = true;
    } else if (arg == "--detection-only") {
      options.detection_only = true;
    } else if (arg == "--sizes" && has_value) {
      // A given list replaces the default sizes instead of adding to them.
      options.sizes.clear();
      for (const std::string& size : SplitCommas(argv[++i])) options.sizes.push_back(std::stoi(size));
    } else if (arg == "--engines" && has_value) {
      // The order given is kept, and it matters: Run takes the publishing figures on the last
      // engine listed.
      options.engines.clear();
      for (const std::string& engine : SplitCommas(argv[++i])) {
        if (engine == "embedded") {
          options.engines.push_back(Engine::kEmbedded);
        } else if (engine == "server") {
          options.engines.push_back(Engine::kServer);
        } else {
          return false;
        }
      }
    } else if (arg == "--repetitions" && has_value) {
      options.repetitions = std::stoi(argv[++i]);
    } else if (arg == "--reference-repetitions" && has_value) {
      options.reference_repetitions = std::stoi(argv[++i]);
      reference_given = true;
    } else if (arg == "--changes" && has_value) {
      options.changes = std::stoi(argv[++i]);
    } else if (arg == "--rss-seconds" && has_value) {
      options.rss_seconds = std::stoi(argv[++i]);
    } else if (arg == "--idle-seconds" && has_value) {
      options.idle_seconds = std::stoi(argv[++i]);
    } else if (arg == "--tipo-envio" && has_value) {
      options.tipo_envio = argv[++i];
    } else if (arg == "--server-port" && has_value) {
      options.server_port = std::stoi(argv[++i]);
    } else if (arg == "--server-password" && has_value) {
      options.server_password = argv[++i];
    } else if (arg == "--work" && has_value) {
      options.work_folder = argv[++i];
    } else if (arg == "--results" && has_value) {
      options.results_file = argv[++i];
    } else if (arg == "--program" && has_value) {
      options.program = argv[++i];
    } else if (arg == "--windows-program" && has_value) {
      options.windows_program = argv[++i];
    } else if (arg == "--wine-run" && has_value) {
      options.wine_run = argv[++i];
    } else if (arg == "--service-control" && has_value) {
      options.service_control = argv[++i];
    } else {
      return false;
    }
  }
  // Applied after the whole line is read, so --smoke wins over --sizes, --repetitions and the
  // other figures set here, wherever it stands. The engines and the kind of sending stay as
  // chosen.
  if (options.smoke) {
    options.sizes = {1000};
    options.repetitions = 1;
    options.reference_repetitions = 1;
    options.changes = 3;
    options.rss_seconds = 3;
    options.idle_seconds = 3;
  }
  // Publishing is measured at 10,000 items when that size is in the list, otherwise at the first
  // one: "1000,10000,50000" gives 10000, "1000,50000" gives 1000.
  options.publish_size = options.sizes.front();
  for (int size : options.sizes) {
    if (size == 10000) options.publish_size = size;
  }
  (void)reference_given;
  // A password given on the command line takes precedence; the installed server's is read only
  // without one.
  if (options.server_password.empty()) options.server_password = station_db::InstalledSysdbaPassword();
  return !options.sizes.empty() && !options.engines.empty() && options.repetitions > 0;
}

// A missing figure becomes "-", so the tables keep their columns when part of the run was left
// out.
std::string CellText(std::optional<double> value, int precision) {
  std::ostringstream text;
  if (value) {
    text << std::fixed << std::setprecision(precision) << *value;
  } else {
    text << "-";
  }
  return text.str();
}

// The idle cost beside the Windows desktop program's and the Windows service's under Wine (scripts/bench
// --windows): the server's share while each program watches, each program's own, and the Windows
// program's over the Linux one's. A figure not measured is "-".
void PrintIdleTable(const BenchOptions& options, const Results& results) {
  const auto& cell = CellText;
  std::cout << "\nWatching a quiet station on the Firebird server, percent of one core\n";
  // The group headings are right-aligned over the columns below: 36 is the item column of 8 and
  // two of 14, 28 is the next two, and 42 spans the W/L ratio and the service's two. A changed
  // column width has to be carried over to these sums.
  std::cout << std::setw(36) << "Linux program watching" << std::setw(28) << "Windows program (Wine)"
            << std::setw(42) << "Windows service (Wine)" << '\n';
  std::cout << std::left << std::setw(8) << "items" << std::right << std::setw(14) << "server"
            << std::setw(14) << "program" << std::setw(14) << "server" << std::setw(14) << "program"
            << std::setw(14) << "program W/L" << std::setw(14) << "server" << std::setw(14) << "service"
            << '\n';
  // One row for the small station and one for the publishing size. The labels become part of the
  // keys, so the defaults read "idle_program_cpu_312" and "idle_program_cpu_10k", with "_windows"
  // or "_windows_service" added for the programs under Wine.
  for (int size : {options.idle_small_size, options.publish_size}) {
    const std::string key = SizeLabel(size);
    const std::optional<double> linux_program = results.Get("idle_program_cpu_" + key);
    const std::optional<double> windows_program = results.Get("idle_program_cpu_" + key + "_windows");
    std::cout << std::left << std::setw(8) << size << std::right << std::setw(14)
              << cell(results.Get("idle_server_cpu_" + key), 1) << std::setw(14) << cell(linux_program, 2)
              << std::setw(14) << cell(results.Get("idle_server_cpu_" + key + "_windows"), 1) << std::setw(14)
              << cell(windows_program, 2) << std::setw(14) << cell(Ratio(windows_program, linux_program), 1)
              << std::setw(14) << cell(results.Get("idle_server_cpu_" + key + "_windows_service"), 1)
              << std::setw(14) << cell(results.Get("idle_program_cpu_" + key + "_windows_service"), 2)
              << '\n';
  }
}

// Prints what the measurements left in `results` and computes nothing itself apart from the
// Windows to Linux ratio in the idle table. The keys used here must match those the measuring
// functions set, because a key that differs shows only as "-" or as a row left out.
void PrintTable(const BenchOptions& options, const Results& results) {
  const auto& cell = CellText;
  std::cout << "\nDetection pass with no change (\"" << options.tipo_envio << "\"), medians in seconds\n";
  std::cout << std::left << std::setw(8) << "items" << std::setw(10) << "engine" << std::right
            << std::setw(10) << "pass" << std::setw(10) << "floor" << std::setw(12) << "pass/floor"
            << std::setw(12) << "reference" << std::setw(11) << "ref/floor" << std::setw(12) << "first pass"
            << '\n';
  for (int size : options.sizes) {
    for (Engine engine : options.engines) {
      // For 10,000 items on the server this is "10k_server", and the pass is then read from
      // "pass_10k_server_s".
      const std::string key = SizeLabel(size) + "_" + EngineName(engine);
      // A combination without a measured pass gets no row, rather than a row of dashes.
      if (!results.Get("pass_" + key + "_s")) continue;
      std::cout << std::left << std::setw(8) << size << std::setw(10) << EngineName(engine) << std::right
                << std::setw(10) << cell(results.Get("pass_" + key + "_s"), 4) << std::setw(10)
                << cell(results.Get("floor_" + key + "_s"), 4) << std::setw(12)
                << cell(results.Get("pass_over_floor_" + key), 2) << std::setw(12)
                << cell(results.Get("reference_pass_" + key + "_s"), 4) << std::setw(11)
                << cell(results.Get("reference_over_floor_" + key), 2) << std::setw(12)
                << cell(results.Get("first_pass_" + key + "_s"), 4) << '\n';
    }
  }
  std::cout << "\nPublishing at " << options.publish_size << " items\n";
#ifndef VIGILATO_BENCH_WITH_SERVICE
  std::cout << "  (not measured: this build has no publishing step or no price-service simulator)\n";
#endif
  // These lines are printed in every run; with --detection-only or a build without the service
  // their figures come out as "-".
  std::cout << "  drain " << cell(results.Get("drain_rows"), 0)
            << " rows: " << cell(results.Get("drain_s"), 3) << " s, bare POSTs "
            << cell(results.Get("drain_floor_s"), 3) << " s, drain/floor "
            << cell(results.Get("drain_over_floor"), 2) << '\n';
  std::cout << "  the same drain with \"Item\" (no fuel selection): "
            << cell(results.Get("drain_item_only_s"), 3) << " s, drain/floor "
            << cell(results.Get("drain_item_only_over_floor"), 2) << '\n';
  std::cout << "  change to service: median " << cell(results.Get("change_to_service_median_s"), 3)
            << " s, p95 " << cell(results.Get("change_to_service_p95_s"), 3) << " s, cycle median "
            << cell(results.Get("cycle_while_running_median_s"), 3) << " s, median/cycle "
            << cell(results.Get("change_to_service_median_cycles"), 2) << '\n';
  std::cout << "  resident memory: worker alone " << cell(results.Get("rss_mb_10k_worker"), 1)
            << " MB, program " << cell(results.Get("rss_mb_10k_program"), 1) << " MB\n";
  PrintIdleTable(options, results);
}

// Several runs may go on at once (other builds' smoke runs among them): each gets its own folder.
std::string UniqueFolderName() {
  // The clock alone could give two runs the same name when they start on the same tick, so a
  // random number is added.
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
  return "vigilato-bench-" + std::to_string(ticks) + "-" + std::to_string(std::random_device{}());
}

// Runs the whole benchmark: a station for each size and engine, then the small one for idle
// watching, then the table and the file. Stations are seeded and measured one after another, so no
// two of them compete for the machine during a timing.
int Run(const BenchOptions& options) {
  // Resolved before the working directory changes below, so a relative --results still refers to
  // the directory the user started from.
  const std::filesystem::path results_file = std::filesystem::absolute(options.results_file);
  const bool temporary = options.work_folder.empty();
  // A folder given with --work is made absolute for the same reason, since the station folders are
  // built from it after the change of directory.
  const std::filesystem::path work = temporary ? std::filesystem::temp_directory_path() / UniqueFolderName()
                                               : std::filesystem::absolute(options.work_folder);
  std::filesystem::create_directories(work);
  std::filesystem::current_path(work);  // the program's logs land here

  Results results;
  results.SetText("tipo_envio", options.tipo_envio);
  results.Set("repetitions", options.repetitions);
  // These keys are entered as missing first, so the file has them, as null, even when a run does
  // not measure them. A later Set fills in the value and keeps the position.
  for (const char* key :
       {"pass_over_floor_10k_server", "pass_over_floor_10k_embedded", "pass_10k_server_s", "drain_over_floor",
        "change_to_service_median_s", "change_to_service_p95_s", "rss_mb_10k", "idle_server_cpu_312",
        "idle_server_cpu_10k", "idle_program_cpu_312", "idle_program_cpu_10k", "idle_program_cpu_312_windows",
        "idle_program_cpu_10k_windows", "idle_server_cpu_10k_windows", "idle_program_cpu_312_windows_service",
        "idle_server_cpu_312_windows_service", "idle_program_cpu_10k_windows_service",
        "idle_server_cpu_10k_windows_service"}) {
    results.Set(key, std::nullopt);
  }
  // The address seeded into the stations when the build has no simulator; otherwise it is replaced
  // just below.
  std::string simulator_url = "http://127.0.0.1:9";
#ifdef VIGILATO_BENCH_WITH_SERVICE
  // Declared outside the loops so that it outlives every station whose database holds its address,
  // and started before that address is asked for.
  AbastixSimulator simulator;
  simulator.Start();
  simulator_url = simulator.BaseUrl();
#endif

  for (int size : options.sizes) {
    for (Engine engine : options.engines) {
      const std::filesystem::path folder = work / (SizeLabel(size) + "-" + EngineName(engine));
      // With --work the folder may still hold the database of an earlier run; it is cleared so
      // that seeding starts from nothing.
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      std::cout << "Seeding " << size << " items (" << EngineName(engine) << ")\n" << std::flush;
      // The station lives for one turn of the loop, so its direct connection is gone before the
      // next one is seeded.
      BenchStation station(
          {engine, size, folder, options.server_password, simulator_url, "CAIXA01", options.server_port});
      // Detection comes first, while the rows are as seeded and no publishing measurement has
      // worked on them.
      MeasureDetection(station, options, results);
#ifdef VIGILATO_BENCH_WITH_SERVICE
      // Picks a single place among the combinations for the costly figures. With the default sizes
      // and engines that is 10,000 items on the server.
      const bool publishing_here = size == options.publish_size && engine == options.engines.back();
      if (publishing_here && !options.detection_only) {
        if (!options.memory_only) {
          MeasureDrain(station, simulator, options, results);
          // Skipped when the run already uses this kind of sending, because the drain above was
          // then the same measurement.
          if (options.tipo_envio != kTipoEnvioItem) {
            // The same drain without the fuel selection, which walks every pending row of a backlog.
            BenchOptions item_only = options;
            // Changed in a copy, so the measurements that follow still use the kind of sending
            // chosen for the run.
            item_only.tipo_envio = kTipoEnvioItem;
            // The last argument keeps these figures apart from those of the first drain;
            // PrintTable reads them as "drain_item_only_s" and "drain_item_only_over_floor".
            MeasureDrain(station, simulator, item_only, results, "drain_item_only");
          }
          MeasureChangeToService(station, simulator, options, results);
        }
        // Memory is taken with --memory-only too, while idle watching is left out of such a run.
        // Both need the server to be the engine measured here, that is, the last one listed.
        if (engine == Engine::kServer) MeasureMemory(station, options, results);
        if (engine == Engine::kServer && !options.memory_only)
          MeasureIdleEverywhere(station, options, results);
      }
#endif
      std::cout << std::flush;
    }
  }
#ifdef VIGILATO_BENCH_WITH_SERVICE
  // The small station is no part of `sizes`, so it is seeded separately after the loops. It needs
  // the server somewhere among the engines, not necessarily last.
  const bool server_measured =
      std::find(options.engines.begin(), options.engines.end(), Engine::kServer) != options.engines.end();
  if (server_measured && !options.detection_only && !options.memory_only) {
    const int size = options.idle_small_size;
    // The "-idle" ending keeps this folder apart from those of the loops, which end in an engine
    // name.
    const std::filesystem::path folder = work / (SizeLabel(size) + "-idle");
    std::filesystem::create_directories(folder);
    std::cout << "Seeding " << size << " items (server) to watch idle\n" << std::flush;
    BenchStation station({Engine::kServer, size, folder, options.server_password, simulator_url, "CAIXA01",
                          options.server_port});
    MeasureIdleEverywhere(station, options, results);
  }
#endif
  // Printed before the file is written, so the figures are on the screen even if WriteJson throws.
  PrintTable(options, results);
  results.WriteJson(results_file.string());
  // Leaves the work folder before it may be deleted, so the process does not stay in a directory
  // that no longer exists.
  std::filesystem::current_path(results_file.parent_path());
  // Only a folder this run made up itself is removed; one given with --work keeps its databases
  // and logs.
  if (temporary) std::filesystem::remove_all(work);
  std::cout << "\nFigures written to " << results_file.string() << '\n';
  return 0;
}

}  // namespace
}  // namespace vigilato::bench

int main(int argc, char** argv) {
  using namespace vigilato::bench;
  try {
#ifdef VIGILATO_BENCH_WITH_SERVICE
    // The program starting itself again as the worker alone. This is tested before Parse, which
    // does not know the option; the count of 6 is the program name, the option and its four
    // values.
    if (argc == 6 && std::string(argv[1]) == "--worker-alone") {
      return RunWorkerAlone(argv[2], argv[3], std::stoi(argv[4]), argv[5]);
    }
#endif
    BenchOptions options;
    if (!Parse(argc, argv, options)) {
      std::cerr << kUsage;
      // Exit code 2 stands for a command line that was not understood, 1 for a run that failed and
      // 0 for a finished one.
      return 2;
    }
    // The full path of the running executable, because Run changes the working directory and a
    // relative argv[0] would then no longer lead to it.
    options.self = std::filesystem::canonical("/proc/self/exe").string();
    return Run(options);
  } catch (const std::exception& error) {
    std::cerr << "vigilato-bench: " << error.what() << '\n';
    return 1;
  }
}
