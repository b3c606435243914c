// While the worker waits between cycles, backs off after a failure or is paused, it holds no transaction
// on the station's server: an open snapshot would hold back the server's garbage collection for the
// whole database, and the station's own software would slow down as record versions pile up.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "cycle_tally.h"
#include "monitor/thread_monitora_preco.h"
#include "server_station.h"
#include "worker_fixture.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;
using testing::CycleTally;
using testing::Eventually;
using testing::kPatience;
using testing::ServerStation;
using testing::StartWorker;

// Transactions of every attachment but the test's own and the server's.
int OtherTransactions(ServerStation& station) {
  return station.Count(
      "select count(*) as n from mon$transactions t join mon$attachments a on a.mon$attachment_id = "
      "t.mon$attachment_id where a.mon$attachment_id <> current_connection and a.mon$system_flag = 0");
}

TEST(IdleTransactions, NoneHeldWhileWaitingBackingOffOrPaused) {
  ServerStation station(40);
  if (!station.Available()) GTEST_SKIP() << "Firebird server test skipped: " << station.Reason();
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  const CycleTally cycles(worker);
  worker.SetIntervalodeCiclo(3'600'000);  // the wait after a quiet cycle outlasts the test
  StartWorker(worker);

  ASSERT_TRUE(Eventually([&] { return cycles.Any([](const auto& r) { return !r.busy; }); }, kPatience))
      << "no quiet cycle";
  ASSERT_TRUE(station.InStep());
  EXPECT_EQ(OtherTransactions(station), 0) << "waiting after a quiet cycle";

  worker.Pause();
  ASSERT_TRUE(worker.WaitUntilPaused(kPatience));
  EXPECT_EQ(OtherTransactions(station), 0) << "paused";

  // A change the service refuses: the publishing step fails and the worker backs off.
  SimFaults faults;
  faults.fixed_status = 500;
  station.Simulator().SetFaults(faults);
  const auto prices = station.ItemPrices();
  station.SetPrice(prices.begin()->first, Money::FromCount(prices.begin()->second.ten_thousandths + 100));
  worker.Resume();
  ASSERT_TRUE(Eventually(
      [&] { return cycles.Any([](const auto& r) { return r.envia_atualizacoes_failed; }); }, kPatience))
      << "the refused request never failed a cycle";
  EXPECT_EQ(OtherTransactions(station), 0) << "backing off after a failing step";
  worker.Stop();
}

}  // namespace
}  // namespace vigilato
