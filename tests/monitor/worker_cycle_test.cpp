#include "monitor/thread_monitora_preco.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "worker_station.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using testing::WorkerStation;
using Step = TThreadMonitoraPreco::Step;

constexpr auto kPatience = 60s;  // far beyond anything a passing run needs

WorkerStation::Options SmallStation() {
  WorkerStation::Options options;
  options.data.item_count = 40;
  options.tipo_envio = kTipoEnvioItem;
  return options;
}

// What the worker thread reported through its hooks.
class Trace {
 public:
  void Attach(TThreadMonitoraPreco& worker) {
    worker.SetStepObserver([this](Step step) { RecordStep(step); });
    worker.SetCycleObserver([this](const TThreadMonitoraPreco::CycleReport& report) { RecordCycle(report); });
    worker.SetPausedCallback([this](bool paused) {
      const std::lock_guard guard(lock_);
      paused_reports_.push_back(paused);
    });
  }
  void RecordStep(Step step) {
    const std::lock_guard guard(lock_);
    steps_.push_back(step);
  }
  void RecordCycle(const TThreadMonitoraPreco::CycleReport& report) {
    const std::lock_guard guard(lock_);
    cycles_.push_back(report);
  }
  std::vector<Step> Steps() const {
    const std::lock_guard guard(lock_);
    return steps_;
  }
  std::vector<TThreadMonitoraPreco::CycleReport> Cycles() const {
    const std::lock_guard guard(lock_);
    return cycles_;
  }
  std::vector<bool> PausedReports() const {
    const std::lock_guard guard(lock_);
    return paused_reports_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<Step> steps_;
  std::vector<TThreadMonitoraPreco::CycleReport> cycles_;
  std::vector<bool> paused_reports_;
};

TEST(WorkerCycle, CreatedPausedAndIdle) {
  WorkerStation station(SmallStation());
  const std::uint64_t calls = station.Dm().DatabaseCallCount();
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  EXPECT_TRUE(worker.IsPaused());
  EXPECT_FALSE(worker.Active());
  EXPECT_EQ(worker.IntervalodeCiclo(), 0);
  EXPECT_EQ(worker.NomHostTrabalho(), "");
  EXPECT_EQ(station.Dm().DatabaseCallCount(), calls);
}

TEST(WorkerCycle, InactiveWorkerEndsWithoutRunningAStep) {
  WorkerStation station(SmallStation());
  Trace trace;
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  trace.Attach(worker);
  const std::uint64_t calls = station.Dm().DatabaseCallCount();
  worker.Resume();
  ASSERT_TRUE(Eventually([&] { return worker.Finished(); }, kPatience));
  EXPECT_TRUE(trace.Steps().empty());
  EXPECT_EQ(station.Dm().DatabaseCallCount(), calls);
}

// One cycle: the detection pass fails on an item without price, publishing still runs, one log line.
TEST(WorkerCycle, AFailingDetectionStillPublishesAndLogsOneLine) {
  WorkerStation station(SmallStation());
  const std::string zero = *station.Barcodes("where ind_combustivel = 'N'").begin();
  station.SetPrice(zero, Money{});
  // A row pending before the cycle, so publishing has something to send whatever the pass records.
  const std::string pending = *station.Barcodes("where ind_combustivel = 'S'").begin();
  station.PutMonitorRow(pending, "AX", "N", Money::FromCount(60000));
  Trace trace;
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  trace.Attach(worker);
  worker.SetCycleObserver([&](const TThreadMonitoraPreco::CycleReport& report) {
    trace.RecordCycle(report);
    worker.Pause();
  });
  worker.DMConectar();
  worker.SetActive(true);
  worker.Resume();
  ASSERT_TRUE(Eventually([&] { return trace.PausedReports().size() == 2; }, kPatience));

  EXPECT_EQ(trace.Steps(), (std::vector<Step>{Step::MonitorarPrecos, Step::EnviaAtualizacoes}));
  EXPECT_EQ(station.MonitorLogLines(),
            std::vector<std::string>{"Erro MonitorarPrecos: Preço padrão atual do item: " + zero +
                                     "é igual a zero"});
  EXPECT_EQ(station.Simulator().Record().RequestCount("/api/v1/integracao/produto/lista"), 1);
}

// A pause asked for during the detection pass takes effect between the two steps; the paused worker
// leaves the database alone, and on resume it goes on with publishing.
TEST(WorkerCycle, PauseTakesEffectAtTheNextSafePoint) {
  WorkerStation station(SmallStation());
  const std::string pending = *station.Barcodes("where ind_combustivel = 'S'").begin();
  station.PutMonitorRow(pending, "AX", "N", Money::FromCount(60000));
  Trace trace;
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  trace.Attach(worker);
  std::atomic<bool> pause_asked{false};
  worker.SetStepObserver([&](Step step) {
    trace.RecordStep(step);
    if (step == Step::MonitorarPrecos && !pause_asked.exchange(true)) worker.Pause();
  });
  worker.SetCycleObserver([&](const TThreadMonitoraPreco::CycleReport& report) {
    trace.RecordCycle(report);
    worker.Pause();
  });
  worker.DMConectar();
  worker.SetActive(true);
  worker.Resume();
  ASSERT_TRUE(Eventually([&] { return trace.PausedReports().size() == 2; }, kPatience));
  EXPECT_TRUE(worker.IsPaused());
  EXPECT_EQ(trace.Steps(), std::vector<Step>{Step::MonitorarPrecos});
  EXPECT_EQ(station.MonitorRows().size(), 40u) << "the detection pass ran to its end";
  EXPECT_EQ(station.Simulator().Record().RequestCount("/api/v1/integracao/produto/lista"), 0);
  const std::uint64_t calls = station.Dm().DatabaseCallCount();
  std::this_thread::sleep_for(300ms);  // room for a misbehaving worker to touch the database
  EXPECT_EQ(station.Dm().DatabaseCallCount(), calls);
  EXPECT_TRUE(worker.IsPaused());

  worker.Resume();
  ASSERT_TRUE(Eventually([&] { return trace.PausedReports().size() == 4; }, kPatience));
  EXPECT_TRUE(worker.IsPaused());
  EXPECT_EQ(trace.Steps(), (std::vector<Step>{Step::MonitorarPrecos, Step::EnviaAtualizacoes}));
  EXPECT_EQ(trace.Cycles().size(), 1u);
  EXPECT_EQ(station.Simulator().Record().RequestCount("/api/v1/integracao/produto/lista"), 1);
  EXPECT_EQ(trace.PausedReports(), (std::vector<bool>{false, true, false, true}));
}

TEST(WorkerCycle, AFailingCycleBacksOffAndThePauseCutsTheWaitShort) {
  WorkerStation station(SmallStation());
  WriteAliasSection(station.AliasFile(),
                    {"SEMBANCO", "FIREBIRD", (station.Folder() / "missing.fdb").string(), "SYSDBA", "x"});
  station.Settings().SetAliasOrv("SEMBANCO");
  Trace trace;
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  trace.Attach(worker);
  worker.SetActive(true);
  worker.Resume();
  ASSERT_TRUE(Eventually([&] { return trace.Cycles().size() >= 2; }, kPatience));
  worker.Pause();
  ASSERT_TRUE(worker.WaitUntilPaused(kPatience)) << "the pause ends the back-off wait";

  const std::vector<TThreadMonitoraPreco::CycleReport> cycles = trace.Cycles();
  ASSERT_GE(cycles.size(), 2u);
  EXPECT_TRUE(cycles[0].monitorar_precos_failed);
  EXPECT_TRUE(cycles[0].envia_atualizacoes_failed);
  EXPECT_EQ(cycles[0].next_wait, 1s);
  EXPECT_EQ(cycles[1].next_wait, 2s);
  const std::vector<std::string> lines = station.MonitorLogLines();
  ASSERT_EQ(lines.size(), 2 * cycles.size()) << "one line per failing step";
  EXPECT_EQ(lines[0].rfind("Erro MonitorarPrecos: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("Erro EnviaAtualizacoes: ", 0), 0u) << lines[1];
}

TEST(WorkerCycle, ClearingActiveEndsTheWorkerDuringItsWait) {
  WorkerStation station(SmallStation());
  Trace trace;
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  trace.Attach(worker);
  worker.SetIntervalodeCiclo(3'600'000);  // an hour between cycles
  worker.DMConectar();
  worker.SetActive(true);
  worker.Resume();
  ASSERT_TRUE(Eventually([&] { return trace.Cycles().size() == 1; }, kPatience));
  EXPECT_EQ(trace.Cycles()[0].next_wait, 1h);
  worker.SetActive(false);
  EXPECT_TRUE(Eventually([&] { return worker.Finished(); }, kPatience));
  EXPECT_EQ(trace.Cycles().size(), 1u);
}

}  // namespace
}  // namespace vigilato
