/*
 * Measures the publishing side: how fast pending rows drain, how long a price change takes to
 * reach the simulator, and how much memory the program holds while prices keep changing. The drain
 * calls the worker's sending step directly, whereas the change measurement lets the worker run its
 * own cycle and watches the simulator for the new price. Price changes are committed through the
 * station's second attachment, so the worker finds them as it would those of another program.
 * Memory is sampled in a separate process, so the benchmark's own does not count; RunWorkerAlone
 * is the entry point of that process and hands its samples back in a JSON file.
 */
#include "publish_bench.h"

#include <curl/curl.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "abastix_simulator.h"
#include "background_process.h"
#include "config/settings.h"
#include "data/fb_query.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/process_memory.h"

namespace vigilato::bench {
namespace {

// Used to size the batches of the drain. The loop counts the pending rows again after each batch,
// so it does not depend on this number to finish.
constexpr int kRowsMarkedPerRun = 10;
constexpr const char* kProductListPath = "/api/v1/integracao/produto/lista";

int PendingRows(BenchStation& station) {
  return station.QueryInt("select count(*) from tab_monitoramento_preco where ind_notificado = 'N'");
}

// Libcurl takes a return value other than the number of bytes offered as a write error, so the
// full size is returned.
size_t DiscardReply(char*, size_t size, size_t count, void*) { return size * count; }

// One POST on a fresh connection, as the client makes them, with nothing done to the reply.
void BarePost(const std::string& url, const std::string& body) {
  CURL* handle = curl_easy_init();
  if (handle == nullptr) throw std::runtime_error("curl_easy_init failed");
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  // Libcurl keeps only the pointer to the body, and the header list is not copied either, so both
  // must live until the transfer is over.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, DiscardReply);
  // Bypasses any proxy set in the environment, which would add its own time to the floor.
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  const CURLcode result = curl_easy_perform(handle);
  curl_slist_free_all(headers);
  curl_easy_cleanup(handle);
  // Thrown only after the list and the handle are released. An HTTP error status does not count as
  // a failure here, since libcurl reports CURLE_OK for it unless told otherwise.
  if (result != CURLE_OK) throw std::runtime_error(std::string("bare POST: ") + curl_easy_strerror(result));
}

// A worker on the station, paused, connected and with its parameters loaded.
struct StationWorker {
  // The order of the members matters: the worker is built from the settings and the module, so it
  // comes after them and is destroyed before them.
  TSettings settings;
  TDM dm;
  TThreadMonitoraPreco worker;

  StationWorker(BenchStation& station, const std::string& tipo_envio)
      : settings(station.WriteSettings(tipo_envio)), dm(station.AliasFile()), worker(dm, settings) {
    worker.DMConectar();
  }
};

struct PriceRow {
  std::string cod_barra;
  Money price;
};

std::vector<PriceRow> ItemPrices(BenchStation& station) {
  std::vector<PriceRow> rows;
  TDM& direct = station.Direct();
  // Renews the read transaction so that the prices are the ones committed by now. The query lives
  // in an inner block and is gone before the second renewal.
  direct.AtualizaTransacaoPesquisa();
  {
    const std::unique_ptr<FbQuery> query = direct.NewQuery();
    query->SetSql("select cod_barra, val_preco_a from tab_item");
    for (query->Open(); !query->Eof(); query->Next()) {
      rows.push_back({query->FieldText("cod_barra"), query->FieldMoney("val_preco_a")});
    }
  }
  direct.AtualizaTransacaoPesquisa();
  return rows;
}

void SetPrice(BenchStation& station, const std::string& cod_barra, Money price) {
  TDM& direct = station.Direct();
  const std::unique_ptr<FbQuery> query = direct.NewQueryAlteracao();
  query->SetSql("update tab_item set val_preco_a = :preco where cod_barra = :cod_barra");
  query->SetMoney("preco", price);
  query->SetText("cod_barra", cod_barra);
  // The update runs in its own transaction, committed at once; until then no other attachment
  // could see the new price.
  direct.IniciaTransacaoAlteracao();
  query->ExecSQL();
  direct.ConfirmaTransacao();
}

// A small deterministic generator, so runs pick the same items.
class Picker {
 public:
  std::uint64_t Next() {
    // A linear congruential step whose overflow wraps at 64 bits, as unsigned arithmetic does. The
    // shift drops the 33 low bits, the weaker ones of such a generator, and leaves a number below
    // 2 to the power of 31.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_ >> 33;
  }
  // Gives an index from 0 to bound - 1; the bound must not be zero.
  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }

 private:
  std::uint64_t state_ = 20261211;
};

bool SamePrice(double received, Money expected) {
  // Compared as whole ten-thousandths, because a price that went through JSON as a double may be
  // off in its last bits: 5.89 becomes 58900 on both sides.
  return std::llround(received * 10000.0) == expected.ten_thousandths;
}

}  // namespace

// Expects a monitoring table already filled by a detection pass, since it only changes the flags
// of existing rows. The bare POSTs sent afterwards give the cost of the transfers alone, to set
// against the drain.
void MeasureDrain(BenchStation& station, AbastixSimulator& simulator, const BenchOptions& options,
                  Results& results, const std::string& key) {
  const int rows = std::min(options.drain_rows, station.Plan().item_count);
  // The first `rows` monitoring rows pending again, the others left notified.
  station.Exec("update tab_monitoramento_preco set ind_notificado = 'S'");
  station.Exec("update tab_monitoramento_preco set ind_notificado = 'N' where cod_barra in (select first " +
               std::to_string(rows) + " cod_barra from tab_monitoramento_preco)");
  // Counted again from the table, as this is both the reported size and the limit on the number of
  // runs.
  const int pending = PendingRows(station);
  StationWorker station_worker(station, options.tipo_envio);
  // Clears the record just before the drain, so the requests and bodies read below are the drain's
  // alone.
  simulator.Reset();

  double drain_seconds = 0;
  int runs = 0;
  while (PendingRows(station) > 0) {
    // Rounds up: 25 pending rows make a batch of 3 runs. Counting between batches rather than runs
    // keeps the queries few, and they stay outside the timed part.
    const int batch = (PendingRows(station) + kRowsMarkedPerRun - 1) / kRowsMarkedPerRun;
    drain_seconds += TimeSeconds([&] {
      for (int i = 0; i < batch; ++i) station_worker.worker.EnviaAtualizacoes();
    });
    runs += batch;
    // If each run settled at least one row, there would be no more runs than rows; going beyond
    // that means the drain is stuck.
    if (runs > pending) throw std::runtime_error("the drain does not end: rows stay pending");
  }

  const int requests = simulator.Record().RequestCount(kProductListPath);
  // As many bare POSTs, carrying the bodies the drain sent.
  std::vector<std::string> bodies;
  for (const auto& request : simulator.Record().Requests()) {
    // A truncated body would make the bare POST smaller than the one it stands for.
    if (request.path == kProductListPath && !request.body_truncated) bodies.push_back(request.body);
  }
  if (bodies.empty()) throw std::runtime_error("the simulator recorded no product list");
  const std::string url = simulator.BaseUrl() + kProductListPath;
  std::vector<double> floor_samples;
  const double floor_seconds = TimeSeconds([&] {
    // There is one POST for each run, and the bodies are used again from the start when there are
    // fewer of them than runs.
    for (int i = 0; i < runs; ++i) BarePost(url, bodies[static_cast<std::size_t>(i) % bodies.size()]);
  });

  results.Set(key + "_rows", pending);
  results.Set(key + "_requests", requests);
  results.Set(key + "_s", drain_seconds);
  results.Set(key + "_floor_s", floor_seconds);
  results.Set(key + "_over_floor", Ratio(drain_seconds, floor_seconds));
  std::cout << "  " << key << " (\"" << options.tipo_envio << "\") of " << pending
            << " rows: " << drain_seconds << " s in " << runs << " runs; " << runs
            << " bare POSTs: " << floor_seconds << " s\n";
}

// Each sample runs from the commit of a new price to the moment the simulator received it. Changes
// are made one at a time, the next only after the previous one has arrived.
void MeasureChangeToService(BenchStation& station, AbastixSimulator& simulator, const BenchOptions& options,
                            Results& results) {
  // With nothing pending at the start, the worker is not busy with a backlog when the first change
  // comes.
  station.Exec("update tab_monitoramento_preco set ind_notificado = 'S'");
  std::vector<PriceRow> items = ItemPrices(station);
  StationWorker station_worker(station, options.tipo_envio);
  TThreadMonitoraPreco& worker = station_worker.worker;

  std::mutex cycles_lock;
  std::vector<double> cycle_seconds;
  std::atomic<int> failed_cycles{0};
  auto cycle_start = std::chrono::steady_clock::now();
  // Set before the worker is resumed, so no cycle goes unreported. A cycle is timed from one
  // report to the next and so includes any pause between them.
  worker.SetCycleObserver([&](const TThreadMonitoraPreco::CycleReport& report) {
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard guard(cycles_lock);
    cycle_seconds.push_back(std::chrono::duration<double>(now - cycle_start).count());
    cycle_start = now;
    if (report.monitorar_precos_failed || report.envia_atualizacoes_failed) ++failed_cycles;
  });
  worker.SetActive(true);
  worker.Resume();

  Picker picker;
  std::vector<double> samples;
  for (int i = 0; i < options.changes; ++i) {
    PriceRow& item = items[picker.Below(items.size())];
    // Adds 0.01, being 100 ten-thousandths. Prices only go up, so an item picked again gets a
    // price it has not had in this run, and an earlier delivery cannot be mistaken for the new
    // one.
    item.price = Money::FromCount(item.price.ten_thousandths + 100);
    SetPrice(station, item.cod_barra, item.price);
    // Taken after the commit, so the time of the update itself is not part of the sample.
    const auto changed_at = SimClock::now();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::optional<LatestProduct> latest;
    // Waits for the price and not just for the item, which may be on record from an earlier
    // change. The first condition also guards the second, which reads through the optional.
    while (!(latest = simulator.Record().Latest(item.cod_barra)) ||
           !SamePrice(latest->product.valor, item.price)) {
      if (std::chrono::steady_clock::now() > deadline) {
        // Stopped before the throw because the observer refers to locals declared after the
        // worker, which are destroyed before it.
        worker.Stop();
        throw std::runtime_error("the change of " + item.cod_barra + " did not reach the simulator");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    samples.push_back(std::chrono::duration<double>(latest->received_at - changed_at).count());
    // The next change lands at another point of the cycle.
    std::this_thread::sleep_for(std::chrono::milliseconds(picker.Below(300)));
  }
  worker.Stop();

  std::vector<double> cycles;
  {
    // The observer fills this list under the same lock; the figures are worked out on a copy.
    const std::lock_guard guard(cycles_lock);
    cycles = cycle_seconds;
  }
  if (!cycles.empty()) cycles.erase(cycles.begin());  // the first began before the observer's clock
  results.Set("change_to_service_median_s", Median(samples));
  results.Set("change_to_service_p95_s", Percentile(samples, 0.95));
  results.Set("change_to_service_samples", static_cast<double>(samples.size()));
  results.Set("cycle_while_running_median_s", cycles.empty() ? std::nullopt : std::optional(Median(cycles)));
  // A change waits for the next pass's snapshot (none to a whole cycle), then that cycle runs: one to two
  // cycles, one and a half on the median.
  results.Set("change_to_service_median_cycles",
              cycles.empty() ? std::nullopt : Ratio(Median(samples), Median(cycles)));
  results.Set("failed_cycles_while_running", failed_cycles.load());
  std::cout << "  change to service over " << samples.size() << " changes: median " << Median(samples)
            << " s, p95 " << Percentile(samples, 0.95) << " s; cycle median "
            << (cycles.empty() ? 0.0 : Median(cycles)) << " s\n";
}

namespace {

// Changes a price every 200 ms while it lives, so both steps of the cycle do their work.
class PriceChanger {
 public:
  // Starts changing prices as soon as it is constructed, so a block around it sets how long the
  // changes last.
  explicit PriceChanger(BenchStation& station) : thread_([this, &station] { Run(station); }) {}
  ~PriceChanger() {
    // The flag is looked at once a round, so the join may wait for an update and the 200 ms sleep
    // after it.
    done_ = true;
    thread_.join();
  }
  PriceChanger(const PriceChanger&) = delete;
  PriceChanger& operator=(const PriceChanger&) = delete;

 private:
  // Runs on its own thread and uses the station's second attachment, so the code around a living
  // changer leaves the station alone.
  void Run(BenchStation& station) {
    std::vector<PriceRow> items = ItemPrices(station);
    Picker picker;
    while (!done_) {
      PriceRow& item = items[picker.Below(items.size())];
      item.price = Money::FromCount(item.price.ten_thousandths + 100);
      SetPrice(station, item.cod_barra, item.price);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  std::atomic<bool> done_{false};
  // Declared last so that the flag is initialised before the thread that reads it starts.
  std::thread thread_;
};

struct MemorySummary {
  double peak = 0;
  double after_first_quarter = 0;
  double last = 0;
};

MemorySummary Summarise(const std::vector<double>& rss) {
  if (rss.empty()) throw std::runtime_error("no memory samples");
  MemorySummary summary;
  // The growth is counted from here to leave out the start-up: of 8 samples this takes the third,
  // at index 2.
  summary.after_first_quarter = rss[rss.size() / 4];
  summary.last = rss.back();
  for (double value : rss) summary.peak = std::max(summary.peak, value);
  return summary;
}

void Report(Results& results, const std::string& who, const MemorySummary& memory, int seconds) {
  results.Set("rss_mb_10k_" + who, memory.peak);
  // Last sample minus the one after a quarter, so it is negative when memory was given back.
  results.Set("rss_mb_10k_" + who + "_growth_after_first_quarter", memory.last - memory.after_first_quarter);
  std::cout << "  " << who << " for " << seconds << " s: peak " << memory.peak << " MB, "
            << memory.after_first_quarter << " MB after a quarter, " << memory.last << " MB at the end\n";
}

// The worker alone: this program started again with --worker-alone.
MemorySummary WorkerAloneMemory(BenchStation& station, const BenchOptions& options, int& cycles) {
  const std::filesystem::path settings = station.WriteSettings(options.tipo_envio);
  const std::filesystem::path out = station.Plan().folder / "worker-memory.json";
  // Removes the samples of an earlier run, which could otherwise be read as this one's.
  std::filesystem::remove(out);
  const std::string command = "\"" + options.self + "\" --worker-alone \"" + station.AliasFile().string() +
                              "\" \"" + settings.string() + "\" " + std::to_string(options.rss_seconds) +
                              " \"" + out.string() + "\"";
  int status = 0;
  {
    const PriceChanger changer(station);
    // Blocks until the worker process ends by itself after rss_seconds; the changer lives exactly
    // as long as this call.
    status = std::system(command.c_str());
  }
  if (status != 0) throw std::runtime_error("the worker alone failed: " + command);
  std::ifstream file(out);
  const nlohmann::json samples = nlohmann::json::parse(file);
  cycles = samples.at("cycles").get<int>();
  return Summarise(samples.at("rss_mb").get<std::vector<double>>());
}

// The desktop program as a station runs it, sampled from outside, then ended.
MemorySummary ProgramMemory(BenchStation& station, const BenchOptions& options) {
  const std::filesystem::path folder = station.Plan().folder / "program";
  const BackgroundProcess program(folder, PrepareDesktopProgram(station, options, folder));
  std::vector<double> rss;
  {
    const PriceChanger changer(station);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.rss_seconds);
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      const std::optional<double> value = ResidentMegabytes(program.Pid());
      if (!value) break;  // it ended
      rss.push_back(*value);
    }
  }
  // Also catches the early end that broke the loop above, so a shortened series is not reported.
  if (!program.Running()) throw std::runtime_error(program.EndedEarly());
  return Summarise(rss);
}

}  // namespace

void MeasureMemory(BenchStation& station, const BenchOptions& options, Results& results) {
  station.Exec("update tab_monitoramento_preco set ind_notificado = 'S'");
  results.Set("rss_seconds", options.rss_seconds);
  // The worker alone is skipped only when memory_only is set and there is a program to measure
  // instead.
  if (!options.memory_only || options.program.empty()) {
    int cycles = 0;
    const MemorySummary worker = WorkerAloneMemory(station, options, cycles);
    Report(results, "worker", worker, options.rss_seconds);
    results.Set("rss_worker_cycles", cycles);
    results.Set("rss_mb_10k", worker.peak);
  }
  if (options.program.empty()) return;
  const MemorySummary program = ProgramMemory(station, options);
  Report(results, "program", program, options.rss_seconds);
  results.Set("rss_mb_10k", program.peak);  // the running program, when there is one
}

// Runs in the process started with --worker-alone, for the memory measurement and for the idle
// one. It samples its own resident memory four times a second and writes nothing until the time is
// up.
int RunWorkerAlone(const std::string& alias_file, const std::string& settings_file, int seconds,
                   const std::string& out_file) {
  TSettings settings(settings_file);
  TDM dm(alias_file);
  TThreadMonitoraPreco worker(dm, settings);
  // Atomic because the observer counts up while the worker runs, apart from the sampling loop
  // below.
  std::atomic<int> cycles{0};
  worker.SetCycleObserver([&](const TThreadMonitoraPreco::CycleReport&) { ++cycles; });
  worker.DMConectar();
  worker.SetActive(true);
  worker.Resume();
  std::vector<double> rss;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (const auto value = ResidentMegabytes()) rss.push_back(*value);
  }
  // The worker is stopped first, so the number of cycles is final when it is written.
  worker.Stop();
  nlohmann::json json;
  json["rss_mb"] = rss;
  json["cycles"] = cycles.load();
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // process returns its status. WorkerAloneMemory reads these two keys.
  std::ofstream(out_file) << json.dump() << '\n';
  return 0;
}

}  // namespace vigilato::bench
