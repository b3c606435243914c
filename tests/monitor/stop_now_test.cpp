// Stopping the worker at the end of the session, when the system waits only seconds: a step held by a
// service that never answers, or by a database call that waits on another program's lock, is cut short
// rather than waited for; the step fails and is logged, and nothing the service did not accept is marked.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "monitor/thread_monitora_preco.h"
#include "platform/cp1252.h"
#include "publish/http_transfer.h"
#include "support/monitor_log.h"
#include "support/sim_faults_builder.h"
#include "worker_fixture.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using testing::kPatience;
using testing::kProductListPath;
using testing::SmallStation;
using testing::WorkerStation;

// Longer than any run of the tests: a step that waited for it would hold the test to its deadline.
constexpr int kServiceTimeoutSeconds = 3600;
constexpr int kNoReplyWhileTheTestRuns = 3'600'000;  // ms
// A deadline against hanging, should cutting the step short stop working; far beyond what it needs.
constexpr auto kStopDeadline = 60s;

// Runs StopNow apart; false, after ending what held it, when it did not return by the deadline.
bool StopsInTime(TThreadMonitoraPreco& worker, const std::function<void()>& release) {
  auto stop = std::async(std::launch::async, [&] { worker.StopNow(); });
  if (stop.wait_for(kStopDeadline) == std::future_status::ready) return true;
  release();
  stop.wait();
  return false;
}

TEST(StopNow, ARequestTheServiceHoldsIsAbandonedAndNothingIsMarked) {
  WorkerStation station(SmallStation(kTipoEnvioItem, 30));
  const std::set<std::string> shop = station.Barcodes("where ind_combustivel = 'N'");
  ASSERT_FALSE(shop.empty());
  const std::string cod_barra = *shop.begin();
  station.Simulator().SetFaults(FaultsWith([](SimFaults& f) { f.delay_ms = kNoReplyWhileTheTestRuns; }));
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.SetHttpTransferSettings(HttpTransferSettings{kServiceTimeoutSeconds, {}});
  worker.DMConectar();
  station.ClearMonitorRows();
  station.PutMonitorRow(cod_barra, "AX", "N", Money::FromCount(4321));
  worker.SetActive(true);
  worker.Resume();
  ASSERT_TRUE(
      Eventually([&] { return station.Simulator().Record().RequestCount(kProductListPath) > 0; }, kPatience))
      << "the request never reached the service";

  EXPECT_TRUE(StopsInTime(worker, [&] { station.Simulator().Stop(); }))
      << "the worker waited for the service";
  EXPECT_TRUE(worker.Finished());
  EXPECT_EQ(station.MonitorRows().at(cod_barra).ind_notificado, "N");
  // The log is written in the station's code page.
  EXPECT_EQ(test::MonitorLogLinesStartingWith(
                Utf8ToCp1252(std::string("Erro EnviaAtualizacoes: ") + kTransferAbandonedMessage)),
            1);
}

}  // namespace
}  // namespace vigilato
