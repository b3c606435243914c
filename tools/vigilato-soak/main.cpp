// vigilato-soak: a long run of the monitoring worker on a seeded station database (embedded engine)
// against the price-service simulator, with random price changes and random faults; then the
// consistency check (every item's latest price at the service is its current price, nothing pending)
// and the figures. Exit status 0 when nothing was lost.
//
//   vigilato-soak [--minutes M] [--items N] [--seed S] [--timeout SECONDS] [--folder DIR]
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

#include "abastix_simulator.h"
#include "alias_section_writer.h"
#include "common/money.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/process_memory.h"
#include "soak_fault_injector.h"
#include "soak_price_changer.h"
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
};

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

Consistency CheckConsistency(StationReader& reader, const AbastixSimulator& simulator) {
  Consistency result;
  reader.Select(
      "select count(*) as n from tab_monitoramento_preco where ind_app = 'AX' and ind_notificado <> 'S'",
      [&](const FbQuery& q) { result.pending = q.FieldInt("n"); });
  const auto latest = simulator.Record().LatestProducts();
  reader.Select("select cod_barra, val_preco_a from tab_item", [&](const FbQuery& q) {
    ++result.items;
    const auto found = latest.find(q.FieldText("cod_barra"));
    if (found == latest.end() ||
        Money::FromDouble(found->second.product.valor) != q.FieldMoney("val_preco_a")) {
      ++result.lost;
    }
  });
  return result;
}

bool WaitForConsistency(StationReader& reader, const AbastixSimulator& simulator,
                        std::chrono::seconds patience, Consistency& last) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    last = CheckConsistency(reader, simulator);
    if (last.pending == 0 && last.lost == 0) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(500ms);
  }
}

std::string Megabytes(std::optional<double> value) {
  if (!value) return "n/a";
  std::ostringstream text;
  text << std::fixed << std::setprecision(1) << *value << " MB";
  return text.str();
}

int Soak(const SoakOptions& options) {
  std::filesystem::remove_all(options.folder);
  std::filesystem::create_directories(options.folder);
  std::filesystem::current_path(options.folder);  // the logs go to LOG here

  AbastixSimulator simulator;
  simulator.Start();
  station_db::SeedOptions seed;
  seed.item_count = options.items;
  seed.other_app_base_address = simulator.BaseUrl();
  seed.database = (options.folder / "station.fdb").string();
  station_db::SeedStationDatabase(seed);
  const auto alias_file = options.folder / "Cortessa.ini";
  WriteAliasSection(alias_file, {kAlias, "FIREBIRD", seed.database, "SYSDBA", "masterkey"});
  TSettings settings(options.folder / "Vigilato.ini");
  SettingsValues values;
  values.AliasOrv = kAlias;
  values.HostClone = seed.host_name;
  values.TipoEnvio = kTipoEnvioCombustivelEItem;
  settings.SetValues(values);
  settings.SaveParams();

  StationReader reader(alias_file);
  std::vector<std::string> barcodes;
  reader.Select("select cod_barra from tab_item",
                [&](const FbQuery& q) { barcodes.push_back(q.FieldText("cod_barra")); });

  TDM dm(alias_file);
  TThreadMonitoraPreco worker(dm, settings);
  std::atomic<long> cycles{0};
  std::atomic<long> failing_steps{0};
  worker.SetCycleObserver([&](const TThreadMonitoraPreco::CycleReport& report) {
    ++cycles;
    failing_steps += (report.monitorar_precos_failed ? 1 : 0) + (report.envia_atualizacoes_failed ? 1 : 0);
  });
  worker.SetHttpTransferSettings(HttpTransferSettings{options.timeout_seconds, {}});
  worker.DMConectar();
  worker.SetActive(true);
  worker.Resume();

  std::cout << "soak: " << barcodes.size() << " items in " << options.folder.string() << ", "
            << options.minutes << " minutes, service time-out " << options.timeout_seconds << " s"
            << std::endl;
  Consistency state;
  if (!WaitForConsistency(reader, simulator, 600s, state)) {
    std::cout << "soak: the first publication of all did not complete" << std::endl;
    return 1;
  }
  const int first_entries = [&] {
    int entries = 0;
    for (const auto& [id, product] : simulator.Record().LatestProducts()) entries += product.times_received;
    return entries;
  }();
  const std::optional<double> memory_start = ResidentMegabytes();
  const auto start = std::chrono::steady_clock::now();

  std::map<std::string, long> injected;
  long changes = 0;
  long changer_failed_rounds = 0;
  {
    SoakPriceChanger changer(alias_file, kAlias, barcodes, options.seed);
    SoakFaultInjector faults(simulator, alias_file, kAlias, options.timeout_seconds, options.seed + 1);
    const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double, std::ratio<60>>(options.minutes));
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(10s, end - std::chrono::steady_clock::now()));
      const auto minutes =
          std::chrono::duration<double, std::ratio<60>>(std::chrono::steady_clock::now() - start);
      std::cout << "soak: " << std::fixed << std::setprecision(1) << minutes.count() << " min, "
                << changer.Changes() << " changes, " << cycles << " cycles, " << failing_steps
                << " failing steps, memory " << Megabytes(ResidentMegabytes()) << std::endl;
    }
    changer.Stop();
    faults.Stop();
    changes = changer.Changes();
    changer_failed_rounds = changer.FailedRounds();
    injected = faults.Injected();
  }
  const auto soak_end = std::chrono::steady_clock::now();
  const bool consistent = WaitForConsistency(reader, simulator, 600s, state);
  const auto settle = std::chrono::steady_clock::now() - soak_end;
  const std::optional<double> memory_end = ResidentMegabytes();
  worker.Stop();

  int entries = 0;
  for (const auto& [id, product] : simulator.Record().LatestProducts()) entries += product.times_received;
  long faults_total = 0;
  std::cout << "soak: faults injected:\n";
  for (const auto& [kind, count] : injected) {
    std::cout << "  " << kind << ": " << count << "\n";
    if (kind != "no fault") faults_total += count;
  }
  std::cout << "soak: duration " << std::fixed << std::setprecision(1)
            << std::chrono::duration<double, std::ratio<60>>(soak_end - start).count() << " min, settled in "
            << std::chrono::duration<double>(settle).count() << " s\n"
            << "soak: faults injected " << faults_total << ", worker cycles " << cycles << ", failing steps "
            << failing_steps << " (all survived: the worker ran on)\n"
            << "soak: price changes made " << changes << " (" << changer_failed_rounds
            << " rounds of the changer cut by a fault), entries taken by the service "
            << entries - first_entries << "\n"
            << "soak: items " << state.items << ", pending " << state.pending << ", rows lost " << state.lost
            << "\n"
            << "soak: memory at start " << Megabytes(memory_start) << ", at end " << Megabytes(memory_end)
            << "\n"
            << (consistent ? "soak: consistent, nothing lost" : "soak: INCONSISTENT") << std::endl;
  return consistent ? 0 : 1;
}

}  // namespace
}  // namespace vigilato

int main(int argc, char** argv) {
  const auto options = vigilato::ParseArguments(argc, argv);
  if (!options) {
    std::cerr
        << "usage: vigilato-soak [--minutes M] [--items N] [--seed S] [--timeout SECONDS] [--folder DIR]\n";
    return 2;
  }
  try {
    return vigilato::Soak(*options);
  } catch (const std::exception& error) {
    std::cerr << "soak: " << error.what() << "\n";
    return 1;
  }
}
