// The worker against a price service that fails in every way the simulator knows: down, refusing,
// redirecting, too slow, cutting its reply, answering with something that is no list, or a very large
// one. Nothing is marked while the service fails, the worker never waits past its time-out, and once
// the service is back every change goes out.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "cycle_tally.h"
#include "monitor/thread_monitora_preco.h"
#include "support/loopback_http_server.h"
#include "support/sim_faults_builder.h"
#include "worker_fixture.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;
using testing::CycleTally;
using testing::Eventually;
using testing::kPatience;
using testing::SmallStation;
using testing::StartWorker;
using testing::WorkerStation;

constexpr int kShortTimeoutSeconds = 1;
constexpr int kLargeReplyTimeoutSeconds = 30;
constexpr int kLongerThanAnyTest = 600'000;  // ms: a reply that never comes while the test runs
// How long a step may take against a failing service whose time-out is kShortTimeoutSeconds: a
// deadline against hanging (should the time-out stop working), far beyond what the step needs.
constexpr auto kStepDeadline = 60s;
// The same for the ten-megabyte reply, whose step reads and parses the whole list: under the sanitizers
// on a loaded machine that alone took over a minute.
constexpr auto kLargeReplyStepDeadline = 300s;

// Runs one publishing step apart and waits for it up to kStepDeadline. A step still running then is
// reported by name and ended by stopping the simulator (its held replies go with it); false then, and
// the simulator is gone for the rest of the test.
bool StepEndsInTime(TThreadMonitoraPreco& worker, WorkerStation& station, bool& raised,
                    std::chrono::seconds deadline, int timeout_seconds) {
  auto step = std::async(std::launch::async, [&] { worker.EnviaAtualizacoes(); });
  if (step.wait_for(deadline) != std::future_status::ready) {
    station.Simulator().Stop();
    step.wait();
    ADD_FAILURE() << "the publishing step still waited on the service " << deadline.count()
                  << " s after a time-out of " << timeout_seconds << " s";
    return false;
  }
  try {
    step.get();
    raised = false;
  } catch (const std::exception&) {
    raised = true;
  }
  return true;
}

// Stops the simulator before the worker is joined, so a step held by a reply that never comes (should
// the time-out stop working) cannot hold the test's end as well.
class StopServiceBeforeWorker {
 public:
  explicit StopServiceBeforeWorker(WorkerStation& station) : station_(station) {}
  ~StopServiceBeforeWorker() { station_.Simulator().Stop(); }
  StopServiceBeforeWorker(const StopServiceBeforeWorker&) = delete;
  StopServiceBeforeWorker& operator=(const StopServiceBeforeWorker&) = delete;

 private:
  WorkerStation& station_;
};

struct ServiceFault {
  const char* name;
  SimFaults faults;
  bool service_down = false;  // the service's address has nothing listening
  bool publishes = false;     // a fault the client must take in its stride
  // The client's time-out: short, so that each failing fault takes it quickly; long where the fault is
  // the reply's size, which a loaded machine may take more than a second to begin sending.
  int timeout_seconds = kShortTimeoutSeconds;
};

std::vector<ServiceFault> ServiceFaults(const std::string& simulator_url) {
  return {
      {"service down", {}, true},
      {"status 500", FaultsWith([](SimFaults& f) { f.fixed_status = 500; })},
      {"status 429", FaultsWith([](SimFaults& f) { f.fixed_status = 429; })},
      {"status 503", FaultsWith([](SimFaults& f) { f.fixed_status = 503; })},
      {"status 301 to the service itself", FaultsWith([&](SimFaults& f) {
         f.fixed_status = 301;
         f.location = simulator_url + "/api/v1/integracao/produto/lista";
       })},
      {"status 204", FaultsWith([](SimFaults& f) { f.fixed_status = 204; })},
      {"slower than the time-out", FaultsWith([](SimFaults& f) { f.delay_ms = kLongerThanAnyTest; })},
      {"connection cut in the middle of the body", FaultsWith([](SimFaults& f) { f.cut_body = true; })},
      {"a body that is no JSON", FaultsWith([](SimFaults& f) { f.broken_body = true; })},
      {"an object instead of a list", FaultsWith([](SimFaults& f) { f.object_body = true; })},
      {"a list of ten megabytes", FaultsWith([](SimFaults& f) { f.large_body_bytes = 10u << 20; }), false,
       true, kLargeReplyTimeoutSeconds},
  };
}

// A small station: a faulty service takes its time-out once per cycle.
WorkerStation::Options FaultsStation() { return SmallStation(kTipoEnvioItem, 30); }

std::string ServiceAddress(WorkerStation& station) { return station.Simulator().BaseUrl(); }

// Points the station's price-service address at a port where nothing listens, or back.
void SetServiceDown(WorkerStation& station, bool down) {
  station.SetHostParameter(20008, down ? "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort())
                                       : ServiceAddress(station));
}

TEST(ServiceFaults, NothingIsMarkedWhileTheServiceFailsAndAllGoesOutAfter) {
  WorkerStation station(FaultsStation());
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.SetHttpTransferSettings(HttpTransferSettings{kShortTimeoutSeconds, {}});
  worker.DMConectar();
  const std::vector<std::string> shop = [&] {
    const std::set<std::string> barcodes = station.Barcodes("where ind_combustivel = 'N'");
    return std::vector<std::string>(barcodes.begin(), std::next(barcodes.begin(), 3));
  }();

  int round = 0;
  for (const ServiceFault& fault : ServiceFaults(ServiceAddress(station))) {
    SCOPED_TRACE(fault.name);
    ++round;
    station.ClearMonitorRows();
    station.Simulator().Reset();
    for (const std::string& cod_barra : shop) {
      station.PutMonitorRow(cod_barra, "AX", "N", Money::FromCount(10000 * round + 1));
    }
    station.Simulator().SetFaults(fault.faults);
    SetServiceDown(station, fault.service_down);
    worker.SetHttpTransferSettings(HttpTransferSettings{fault.timeout_seconds, {}});

    bool raised = false;
    const auto deadline =
        fault.timeout_seconds == kShortTimeoutSeconds ? kStepDeadline : kLargeReplyStepDeadline;
    ASSERT_TRUE(StepEndsInTime(worker, station, raised, deadline, fault.timeout_seconds));
    if (fault.publishes) {
      EXPECT_FALSE(raised);
    } else {
      EXPECT_TRUE(raised);
      for (const std::string& cod_barra : shop) {
        EXPECT_EQ(station.MonitorRows().at(cod_barra).ind_notificado, "N") << cod_barra;
        EXPECT_FALSE(station.Simulator().Record().Latest(cod_barra).has_value()) << cod_barra;
      }
      station.Simulator().SetFaults({});
      SetServiceDown(station, false);
      ASSERT_NO_THROW(worker.EnviaAtualizacoes()) << "after recovery";
    }
    for (const std::string& cod_barra : shop) {
      EXPECT_EQ(station.MonitorRows().at(cod_barra).ind_notificado, "S") << cod_barra;
      EXPECT_TRUE(station.PublishedAt(cod_barra, Money::FromCount(10000 * round + 1))) << cod_barra;
    }
  }
}

TEST(ServiceFaults, TheRunningWorkerOutlastsEveryFaultAndLogsEachFailingStepOnce) {
  WorkerStation station(FaultsStation());
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  CycleTally tally(worker);
  const StopServiceBeforeWorker stop_service_first(station);
  worker.SetHttpTransferSettings(HttpTransferSettings{kShortTimeoutSeconds, {}});
  StartWorker(worker);
  ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "the first publication of all";

  const std::string cod_barra = *station.Barcodes("where ind_combustivel = 'N'").begin();
  int round = 0;
  for (const ServiceFault& fault : ServiceFaults(ServiceAddress(station))) {
    if (fault.publishes) continue;
    SCOPED_TRACE(fault.name);
    ++round;
    const int failures_before = tally.FailingSteps();
    station.Simulator().SetFaults(fault.faults);
    SetServiceDown(station, fault.service_down);
    const Money price = Money::FromCount(60000 + round * 111);
    station.SetPrice(cod_barra, price);
    ASSERT_TRUE(Eventually([&] { return tally.FailingSteps() > failures_before; }, kStepDeadline))
        << "no step failed within " << kStepDeadline.count() << " s";
    EXPECT_EQ(station.MonitorRows().at(cod_barra).ind_notificado, "N");

    station.Simulator().SetFaults({});
    SetServiceDown(station, false);
    ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "after recovery";
  }
  worker.Stop();

  const std::vector<std::string> lines = testing::MonitorLogEntries(station.Folder());
  EXPECT_EQ(static_cast<int>(lines.size()), tally.FailingSteps());
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("Erro EnviaAtualizacoes: ", 0), 0u) << line;
  EXPECT_TRUE(tally.EveryFailingCycleWaited());
}

}  // namespace
}  // namespace vigilato
