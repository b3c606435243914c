#include "monitor/thread_monitora_preco.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/fb_connection.h"
#include "data/fb_transaction.h"
#include "monitor/price_detection.h"
#include "support/test_database.h"
#include "worker_fixture.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using testing::kPatience;
using testing::SmallStation;
using testing::StartWorker;
using testing::WorkerStation;
using Step = TThreadMonitoraPreco::Step;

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
  EXPECT_EQ(worker.IntervalodeCiclo(), 1000);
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

// The station's procedure raises for one barcode, as a station's does for an item it cannot price.
// (Statements with parameters of their own go past the named-parameter translation.)
void MakeTheProcedureFailFor(WorkerStation& station, const std::string& cod_barra) {
  FbConnection connection;
  testing::UseTestDatabase(connection, station.DatabaseFile());
  FbTransaction transaction(connection);
  connection.ExecuteImmediate(transaction, "CREATE EXCEPTION E_ITEM_COM_DEFEITO 'item com defeito'");
  connection.ExecuteImmediate(
      transaction,
      "CREATE OR ALTER PROCEDURE SP_OBTEM_PRECO_PADRAO (CODCLIENTE INTEGER, CODBARRA VARCHAR(20), "
      "CODBICO INTEGER, NOMHOST VARCHAR(60), CODFORMAPAGTO INTEGER, DATA DATE) "
      "RETURNS (PRECOPADRAO NUMERIC(15,4)) AS BEGIN "
      "  IF (CODBARRA = '" +
          cod_barra +
          "') THEN EXCEPTION E_ITEM_COM_DEFEITO; "
          "  FOR SELECT VAL_PRECO_A FROM TAB_ITEM WHERE COD_BARRA = :CODBARRA INTO :PRECOPADRAO DO SUSPEND; "
          "END");
  transaction.Commit();
}

// One cycle: the detection pass fails, publishing still runs, one log line.
TEST(WorkerCycle, AFailingDetectionStillPublishesAndLogsOneLine) {
  WorkerStation station(SmallStation());
  MakeTheProcedureFailFor(station, *station.Barcodes("where ind_combustivel = 'N'").begin());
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
  StartWorker(worker);
  ASSERT_TRUE(Eventually([&] { return trace.PausedReports().size() == 2; }, kPatience));

  EXPECT_EQ(trace.Steps(), (std::vector<Step>{Step::MonitorarPrecos, Step::EnviaAtualizacoes}));
  const std::vector<std::string> lines = station.MonitorLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Erro MonitorarPrecos: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("item com defeito"), std::string::npos) << lines[0];
  ASSERT_EQ(trace.Cycles().size(), 1u);
  EXPECT_TRUE(trace.Cycles()[0].monitorar_precos_failed);
  EXPECT_FALSE(trace.Cycles()[0].envia_atualizacoes_failed);
  EXPECT_EQ(station.Simulator().Record().RequestCount("/api/v1/integracao/produto/lista"), 1);
}

// After a cycle that recorded a row or sent a full batch the next starts at once, so a backlog drains at
// full speed; after a quiet one the worker waits the interval, and at least nine times the cycle's own
// duration. An item without a price is no failure: it neither fails the cycle nor brings the back-off,
// and it is logged once however many cycles find it.
TEST(WorkerCycle, BusyCyclesFollowAtOnceAndQuietOnesWait) {
  WorkerStation station(SmallStation());
  const std::string unpriced = *station.Barcodes("where ind_combustivel = 'N'").begin();
  station.SetPrice(unpriced, Money{});
  for (const std::int32_t interval : {3'600'000, 0}) {
    SCOPED_TRACE("interval " + std::to_string(interval));
    station.ClearMonitorRows();
    const std::size_t log_lines = station.MonitorLogLines().size();
    Trace trace;
    TThreadMonitoraPreco worker(station.Dm(), station.Settings());
    trace.Attach(worker);
    worker.SetIntervalodeCiclo(interval);
    StartWorker(worker);
    const auto quiet_cycles = [&] {
      int quiet = 0;
      for (const auto& cycle : trace.Cycles()) quiet += cycle.busy ? 0 : 1;
      return quiet;
    };
    ASSERT_TRUE(Eventually([&] { return quiet_cycles() >= (interval == 0 ? 3 : 1); }, kPatience));
    worker.Stop();

    // 39 priced items: the first cycle records them and sends ten, the next two send ten each, the
    // fourth sends the last nine: a batch that is not full, so that cycle is the first quiet one.
    const std::vector<TThreadMonitoraPreco::CycleReport> cycles = trace.Cycles();
    ASSERT_GE(cycles.size(), 4u);
    for (std::size_t i = 0; i < cycles.size(); ++i) {
      SCOPED_TRACE("cycle " + std::to_string(i + 1));
      const TThreadMonitoraPreco::CycleReport& cycle = cycles[i];
      EXPECT_FALSE(cycle.monitorar_precos_failed);
      EXPECT_FALSE(cycle.envia_atualizacoes_failed);
      EXPECT_EQ(cycle.busy, i < 3);
      const auto quiet_wait = std::max(std::chrono::milliseconds(interval), cycle.duration * 9);
      EXPECT_EQ(cycle.next_wait, cycle.busy ? 0ms : quiet_wait);
    }
    for (const auto& [cod_barra, row] : station.MonitorRows())
      EXPECT_EQ(row.ind_notificado, "S") << cod_barra;
    for (const auto& [cod_barra, price] : station.ItemPrices("where val_preco_a <> 0")) {
      EXPECT_TRUE(station.PublishedAt(cod_barra, price)) << cod_barra;
    }
    const std::vector<std::string> lines = station.MonitorLogLines();
    ASSERT_EQ(lines.size(), log_lines + 1) << "the item without a price is logged once";
    EXPECT_EQ(lines.back(), "Erro MonitorarPrecos: " + ZeroPriceMessage(unpriced));
  }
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
  StartWorker(worker);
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
                    testing::TestDatabaseAlias("SEMBANCO", station.Folder() / "missing.fdb"));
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
  worker.SetIntervalodeCiclo(3'600'000);  // an hour after a quiet cycle
  StartWorker(worker);
  // The first cycles record and send the station's items; the first quiet one waits the hour.
  ASSERT_TRUE(Eventually([&] { return !trace.Cycles().empty() && !trace.Cycles().back().busy; }, kPatience));
  const std::size_t cycles = trace.Cycles().size();
  EXPECT_EQ(trace.Cycles().back().next_wait, 1h);
  worker.SetActive(false);
  EXPECT_TRUE(Eventually([&] { return worker.Finished(); }, kPatience));
  EXPECT_EQ(trace.Cycles().size(), cycles);
}

}  // namespace
}  // namespace vigilato
