// vigilato-soak: a long run of the monitoring worker on a seeded station database (embedded engine, or
// a Firebird server on loopback) against the price-service simulator, with random price changes and
// random faults; then the consistency check (every item's latest price at the service is its current
// price, nothing pending) and the figures. Exit status 0 when nothing was lost.
//
// The simulator runs as a process of its own, so that the memory figures of this process are the
// worker's (with the embedded engine and the small price changer, fault injector and reader beside it)
// and the simulator's are told apart. The worker may be a program of its own too (--worker, run in the
// folder once the station, Vigilato.ini and Cortessa.ini are there): the Windows programs under Wine.
// Its resources are those of the command's process, or of the process --watch names (the Windows service,
// which runs under Wine's services.exe while the command waits on it).
//
//   vigilato-soak [--minutes M] [--items N] [--seed S] [--timeout SECONDS] [--folder DIR] [--simulator PATH]
//                 [--server-port PORT] [--restart-server COMMAND] [--worker COMMAND] [--stop-worker COMMAND]
//                 [--watch COMMAND] [--resources COMMAND]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alias_section_writer.h"
#include "common/money.h"
#include "config/settings.h"
#include "data/database_error.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "installed_server.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/app_paths.h"
#include "platform/process_memory.h"
#include "soak_fault_injector.h"
#include "soak_price_changer.h"
#include "soak_resource_table.h"
#include "soak_service_process.h"
#include "soak_worker.h"
#include "station_seed.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAlias = "SOAK";

struct SoakOptions {
  double minutes = 30;
  int items = -1;  // the default station
  std::uint64_t seed = 20260311;
  int timeout_seconds = 2;
  std::filesystem::path folder;
  // The simulator is built beside the soak program.
  std::filesystem::path simulator = ExecutableFolder() / "abastix-sim";
  int server_port = 0;         // 0: the embedded engine
  std::string restart_server;  // a command that stops and starts that server, as a fault
  SoakWorkerCommands worker;   // the worker as a program of its own (run, stop, watch)
  std::string resources;       // a command that prints the worker's resources (heads, figures)
};

constexpr const char* kUsage =
    "usage: vigilato-soak [--minutes M] [--items N] [--seed S] [--timeout SECONDS] [--folder DIR] "
    "[--simulator PATH] [--server-port PORT] [--restart-server COMMAND] [--worker COMMAND] "
    "[--stop-worker COMMAND] [--watch COMMAND] [--resources COMMAND]\n";

std::optional<SoakOptions> ParseArguments(int argc, char** argv) {
  SoakOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--minutes" && has_value) {
      options.minutes = std::stod(argv[++i]);
    } else if (arg == "--items" && has_value) {
      options.items = std::stoi(argv[++i]);
    } else if (arg == "--seed" && has_value) {
      options.seed = std::stoull(argv[++i]);
    } else if (arg == "--timeout" && has_value) {
      options.timeout_seconds = std::stoi(argv[++i]);
    } else if (arg == "--folder" && has_value) {
      options.folder = argv[++i];
    } else if (arg == "--simulator" && has_value) {
      options.simulator = argv[++i];
    } else if (arg == "--server-port" && has_value) {
      options.server_port = std::stoi(argv[++i]);
    } else if (arg == "--restart-server" && has_value) {
      options.restart_server = argv[++i];
    } else if (arg == "--worker" && has_value) {
      options.worker.run = argv[++i];
    } else if (arg == "--stop-worker" && has_value) {
      options.worker.stop = argv[++i];
    } else if (arg == "--watch" && has_value) {
      options.worker.watch = argv[++i];
    } else if (arg == "--resources" && has_value) {
      options.resources = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  if (options.folder.empty()) {
    options.folder =
        std::filesystem::temp_directory_path() / ("vigilato-soak-" + std::to_string(options.seed));
  }
  return options;
}

// Reads the station database through an attachment of its own, one fresh snapshot per call.
class StationReader {
 public:
  explicit StationReader(const std::filesystem::path& alias_file) : dm_(alias_file) { dm_.ConectaBD(kAlias); }

  // The fault injector may have ended this attachment too: then it reconnects and reads again.
  void Select(const std::string& sql, const std::function<void(const FbQuery&)>& row) {
    try {
      SelectOnce(sql, row);
    } catch (const DatabaseError& error) {
      dm_.RecuperaAposFalha(error.ConnectionLost());
      if (!dm_.Connected()) dm_.ConectaBD(kAlias);
      SelectOnce(sql, row);
    }
  }

 private:
  void SelectOnce(const std::string& sql, const std::function<void(const FbQuery&)>& row) {
    dm_.AtualizaTransacaoPesquisa();
    const std::unique_ptr<FbQuery> query = dm_.NewQuery();
    query->SetSql(sql);
    for (query->Open(); !query->Eof(); query->Next()) row(*query);
    query->Close();
    dm_.AtualizaTransacaoPesquisa();
  }

  TDM dm_;
};

struct Consistency {
  int items = 0;
  int pending = 0;
  int lost = 0;  // items whose current price the service does not have
};

Consistency CheckConsistency(StationReader& reader, const SoakServiceProcess& service) {
  Consistency result;
  reader.Select(
      "select count(*) as n from tab_monitoramento_preco where ind_app = 'AX' and ind_notificado <> 'S'",
      [&](const FbQuery& q) { result.pending = q.FieldInt("n"); });
  const auto latest = service.LatestProducts();
  reader.Select("select cod_barra, val_preco_a from tab_item", [&](const FbQuery& q) {
    ++result.items;
    const auto found = latest.find(q.FieldText("cod_barra"));
    if (found == latest.end() || Money::FromDouble(found->second.valor) != q.FieldMoney("val_preco_a")) {
      ++result.lost;
    }
  });
  return result;
}

// False when the patience ran out or the worker ended.
bool WaitForConsistency(StationReader& reader, const SoakServiceProcess& service, const SoakWorker& worker,
                        std::chrono::seconds patience, Consistency& last) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    last = CheckConsistency(reader, service);
    if (last.pending == 0 && last.lost == 0) return true;
    if (std::chrono::steady_clock::now() > deadline || !worker.Running()) return false;
    std::this_thread::sleep_for(500ms);
  }
}

std::string Megabytes(std::optional<double> value) {
  if (!value) return "n/a";
  std::ostringstream text;
  text << std::fixed << std::setprecision(1) << *value << " MB";
  return text.str();
}

// The resident memory of one process over the run: at the start, the largest sample, at the end.
class MemoryTrack {
 public:
  explicit MemoryTrack(int process_id) : process_id_(process_id) {}

  std::optional<double> Sample() {
    const std::optional<double> value = ResidentMegabytes(process_id_);
    if (value) peak_ = std::max(peak_.value_or(0.0), *value);
    return value;
  }
  void Start() { start_ = Sample(); }
  void End() { end_ = Sample(); }

  std::string Figures() const {
    return "at start " + Megabytes(start_) + ", largest " + Megabytes(peak_) + ", at end " + Megabytes(end_);
  }

 private:
  int process_id_;
  std::optional<double> start_;
  std::optional<double> peak_;
  std::optional<double> end_;
};

// Waits of a write on a record another transaction holds, and such writes refused as conflicts, counted
// by the engine for the whole database since it was opened. Ending every attachment closes the database
// and starts the counts again, so a count that falls is taken as a new start.
class LockWaitTally {
 public:
  void Sample(StationReader& reader) {
    try {
      reader.Select(
          "select r.mon$record_waits as waits, r.mon$record_conflicts as conflicts from mon$database d "
          "join mon$record_stats r on r.mon$stat_id = d.mon$stat_id",
          [&](const FbQuery& q) {
            Add(q.FieldInt("waits"), last_waits_, waits_);
            Add(q.FieldInt("conflicts"), last_conflicts_, conflicts_);
          });
    } catch (const std::exception&) {
      ++missed_samples_;
    }
  }

  std::string Figures() const {
    return std::to_string(waits_) + " record lock waits, " + std::to_string(conflicts_) +
           " update conflicts (" + std::to_string(missed_samples_) + " samples missed)";
  }

 private:
  static void Add(long now, long& last, long& total) {
    total += now >= last ? now - last : now;
    last = now;
  }

  long last_waits_ = 0;
  long last_conflicts_ = 0;
  long waits_ = 0;
  long conflicts_ = 0;
  long missed_samples_ = 0;
};

int EntriesTaken(const SoakServiceProcess& service) {
  int entries = 0;
  for (const auto& [id, product] : service.LatestProducts()) entries += product.times_received;
  return entries;
}

// The seeded station with its alias file and the program's settings in the soak's folder.
std::filesystem::path PrepareStation(const SoakOptions& options, const std::string& service_url,
                                     TSettings& settings) {
  station_db::SeedOptions seed;
  seed.item_count = options.items;
  seed.other_app_base_address = service_url;
  seed.database = (options.folder / "station.fdb").string();
  seed.password = "masterkey";
  if (options.server_port != 0) {
    seed.database = "127.0.0.1/" + std::to_string(options.server_port) + ":" + seed.database;
    seed.password = station_db::InstalledSysdbaPassword();
  }
  station_db::SeedStationDatabase(seed);
  const auto alias_file = options.folder / "Cortessa.ini";
  WriteAliasSection(alias_file, {kAlias, "FIREBIRD", seed.database, "SYSDBA", seed.password});
  SettingsValues values;
  values.AliasOrv = kAlias;
  values.HostClone = seed.host_name;
  values.TipoEnvio = kTipoEnvioCombustivelEItem;
  settings.SetValues(values);
  settings.SaveParams();
  return alias_file;
}

double MinutesSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::ratio<60>>(std::chrono::steady_clock::now() - start).count();
}

struct RunTally {
  std::map<std::string, long> injected;
  long changes = 0;
  long changer_failed_rounds = 0;
  bool worker_ended_early = false;
};

// The changes and faults for the run's length, with a line of figures every ten seconds and the
// resources sampled once a minute.
RunTally RunChangesAndFaults(const SoakOptions& options, const std::filesystem::path& alias_file,
                             const std::vector<std::string>& barcodes, SoakServiceProcess& service,
                             const SoakWorker& worker, StationReader& reader, LockWaitTally& lock_waits,
                             MemoryTrack& program_memory, MemoryTrack& service_memory,
                             SoakResourceTable& resources) {
  RunTally tally;
  SoakPriceChanger changer(alias_file, kAlias, barcodes, options.seed);
  SoakFaultInjector faults(service, alias_file, kAlias, options.timeout_seconds, options.seed + 1,
                           options.restart_server);
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double, std::ratio<60>>(options.minutes));
  resources.Sample(0);
  int sampled_minutes = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(10s, end - std::chrono::steady_clock::now()));
    if (!worker.Running()) {
      tally.worker_ended_early = true;
      break;
    }
    lock_waits.Sample(reader);
    const double minutes = MinutesSince(start);
    if (minutes >= sampled_minutes + 1) {
      sampled_minutes = static_cast<int>(minutes);
      resources.Sample(minutes);
    }
    std::cout << "soak: " << std::fixed << std::setprecision(1) << minutes << " min, " << changer.Changes()
              << " changes, " << worker.Cycles() << ", memory " << Megabytes(program_memory.Sample())
              << " (simulator " << Megabytes(service_memory.Sample()) << ")" << std::endl;
  }
  changer.Stop();
  faults.Stop();
  tally.changes = changer.Changes();
  tally.changer_failed_rounds = changer.FailedRounds();
  tally.injected = faults.Injected();
  return tally;
}

int Soak(const SoakOptions& options) {
  std::filesystem::remove_all(options.folder);
  std::filesystem::create_directories(options.folder);
  std::filesystem::current_path(options.folder);  // the logs go to LOG here

  SoakServiceProcess service(options.simulator, options.folder);
  TSettings settings(options.folder / "Vigilato.ini");
  const auto alias_file = PrepareStation(options, service.BaseUrl(), settings);
  StationReader reader(alias_file);
  std::vector<std::string> barcodes;
  reader.Select("select cod_barra from tab_item",
                [&](const FbQuery& q) { barcodes.push_back(q.FieldText("cod_barra")); });

  SoakWorker worker(options.worker, options.folder, alias_file, settings, options.timeout_seconds);
  std::cout << "soak: " << barcodes.size() << " items in " << options.folder.string() << ", "
            << options.minutes << " minutes, service time-out " << options.timeout_seconds
            << " s, simulator process " << service.ProcessId()
            << (worker.InProcess() ? std::string(", worker in this process")
                                   : ", worker process " + std::to_string(worker.ProcessId()))
            << std::endl;
  Consistency state;
  if (!WaitForConsistency(reader, service, worker, 600s, state)) {
    std::cout << "soak: the first publication of all did not complete: pending " << state.pending
              << ", items not at the service with their price " << state.lost
              << (worker.Running() ? "" : "; the worker ended, see " + worker.Output()) << std::endl;
    return 1;
  }
  const int first_entries = EntriesTaken(service);
  const int watched = worker.WatchedProcessId();
  if (watched != worker.ProcessId()) {
    std::cout << "soak: the worker's memory, descriptors and threads: process " << watched
              << " (named by --watch)" << std::endl;
  }
  MemoryTrack program_memory(watched);
  MemoryTrack service_memory(service.ProcessId());
  program_memory.Start();
  service_memory.Start();
  SoakResourceTable resources(watched, options.resources);
  LockWaitTally lock_waits;
  lock_waits.Sample(reader);
  const auto start = std::chrono::steady_clock::now();
  const RunTally tally = RunChangesAndFaults(options, alias_file, barcodes, service, worker, reader,
                                             lock_waits, program_memory, service_memory, resources);
  const auto soak_end = std::chrono::steady_clock::now();
  const bool consistent =
      !tally.worker_ended_early && WaitForConsistency(reader, service, worker, 600s, state);
  const auto settle = std::chrono::steady_clock::now() - soak_end;
  lock_waits.Sample(reader);
  program_memory.End();
  service_memory.End();
  resources.Sample(MinutesSince(start));
  std::optional<double> program_in_use;
  if (worker.InProcess()) {
    ReleaseFreeMemory();
    program_in_use = ResidentMegabytes();
  }
  const bool stopped_in_order = worker.Stop();

  const int entries = EntriesTaken(service);
  long faults_total = 0;
  std::cout << "soak: faults injected:\n";
  for (const auto& [kind, count] : tally.injected) {
    std::cout << "  " << kind << ": " << count << "\n";
    if (kind != "no fault") faults_total += count;
  }
  std::cout << "soak: resources of the worker's process, once a minute:\n" << resources.Table();
  std::cout << "soak: duration " << std::fixed << std::setprecision(1)
            << std::chrono::duration<double, std::ratio<60>>(soak_end - start).count() << " min, settled in "
            << std::chrono::duration<double>(settle).count() << " s\n"
            << "soak: faults injected " << faults_total << ", worker: " << worker.Cycles()
            << (tally.worker_ended_early ? " (it ENDED before its time; see " + worker.Output() + ")"
                                         : std::string(" (all survived: the worker ran on)"))
            << "\n"
            << "soak: price changes made " << tally.changes << " (" << tally.changer_failed_rounds
            << " rounds of the changer cut by a fault), entries taken by the service "
            << entries - first_entries << "\n"
            << "soak: items " << state.items << ", pending " << state.pending << ", rows lost " << state.lost
            << "\n"
            << "soak: database: " << lock_waits.Figures() << "\n"
            << "soak: memory of the worker's process " << program_memory.Figures();
  if (worker.InProcess()) {
    std::cout << "; at end with the allocator's free memory handed back " << Megabytes(program_in_use);
  } else {
    std::cout << "; " << (stopped_in_order ? "it ended in order when asked" : "it did NOT end when asked");
  }
  std::cout << "\n"
            << "soak: memory of the simulator's process " << service_memory.Figures() << "\n"
            << (consistent ? "soak: consistent, nothing lost" : "soak: INCONSISTENT") << std::endl;
  return consistent && stopped_in_order ? 0 : 1;
}

}  // namespace
}  // namespace vigilato

int main(int argc, char** argv) {
  const auto options = vigilato::ParseArguments(argc, argv);
  if (!options) {
    std::cerr << vigilato::kUsage;
    return 2;
  }
  try {
    return vigilato::Soak(*options);
  } catch (const std::exception& error) {
    std::cerr << "soak: " << error.what() << "\n";
    return 1;
  }
}
