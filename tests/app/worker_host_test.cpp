// The life of the worker in a host with no window (vigilato-headless, the service), against a seeded
// station database and the price-service simulator: start-up, pause and continue, the settings reload,
// the orderly end, and a host that may not run the worker because another process holds the guard.
#include "app/worker_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "data/database_module.h"
#include "monitor/thread_monitora_preco.h"
#include "monitor/worker_station.h"
#include "platform/cp1252.h"
#include "platform/worker_guard.h"
#include "serve_host_until.h"
#include "sim_replies.h"
#include "support/monitor_log.h"
#include "support/sim_faults_builder.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;
using testing::WorkerStation;

WorkerStation::Options FuelsOnly() {
  WorkerStation::Options options;
  options.data.item_count = 8;
  options.data.fuel_share = 0.5;
  options.tipo_envio = kTipoEnvioCombustivel;
  return options;
}

class UnattendedHostTest : public ::testing::Test {
 protected:
  UnattendedHostTest() { station_.Settings().SaveParams(); }

  bool Published(const std::string& cod_barra) {
    return station_.Simulator().Record().Latest(cod_barra).has_value();
  }
  int ListRequests() { return station_.Simulator().Record().RequestCount(kProductListPath); }

  WorkerStation station_{FuelsOnly()};
  const std::string fuel_ = *station_.Barcodes("where ind_combustivel = 'S'").begin();
  const std::string shop_item_ = *station_.Barcodes("where ind_combustivel = 'N'").begin();
  std::filesystem::path settings_file_ = station_.Folder() / "Vigilato.ini";
  WorkerGuard guard_{(station_.Folder() / "worker.lock").string()};
};

TEST_F(UnattendedHostTest, StartsMonitoringAndEndsInOrderWithItsLine) {
  {
    UnattendedHost host(guard_, settings_file_, station_.AliasFile());
    ASSERT_EQ(host.Start(), UnattendedHost::StartResult::kMonitoring);
    EXPECT_TRUE(testing::ServeHostUntil(host, [&] { return Published(fuel_); }));
    EXPECT_EQ(host.CurrentState(), WorkerControl::State::Running);
    host.End(false, "the host's end");
    EXPECT_TRUE(host.WorkerEnded());
    EXPECT_FALSE(host.Host().DM()->Connected());
  }
  EXPECT_EQ(test::MonitorLogLinesStartingWith("the host's end"), 1);
}

// The end of a stop the system waits for: with the price service holding the first list's request for
// longer than any test, the end cut short returns within its limit, logged, and marks nothing; an end that
// waits for the step in order returns at its deadline instead, leaves the busy worker to itself and says
// so in the log.
class HeldRequestTest : public UnattendedHostTest {
 protected:
  HeldRequestTest() {
    station_.Simulator().SetFaults(FaultsWith([](SimFaults& f) { f.delay_ms = 3'600'000; }));
  }
  // The host started and its worker's first request held by the price service.
  void StartAndHold(UnattendedHost& host) {
    ASSERT_EQ(host.Start(), UnattendedHost::StartResult::kMonitoring);
    ASSERT_TRUE(testing::ServeHostUntil(host, [&] { return ListRequests() > 0; }))
        << "the request never reached the price service";
  }
  bool NothingMarked() {
    for (const auto& [cod_barra, row] : station_.MonitorRows()) {
      if (row.ind_notificado != "N") return false;
    }
    return true;
  }
};

TEST_F(HeldRequestTest, AnEndCutShortAbandonsTheRequestInTimeAndMarksNothing) {
  UnattendedHost host(guard_, settings_file_, station_.AliasFile());
  StartAndHold(host);
  EXPECT_TRUE(host.End(true, "the service's end", std::chrono::steady_clock::now() + kEndWaitLimit));
  EXPECT_TRUE(host.WorkerEnded());
  EXPECT_FALSE(host.Host().DM()->Connected());
  EXPECT_TRUE(NothingMarked());
  EXPECT_EQ(test::MonitorLogLinesStartingWith(Utf8ToCp1252(kWorkerLeftAtEndLogLine)), 0);
  EXPECT_EQ(test::MonitorLogLinesStartingWith("the service's end"), 1);
}

TEST_F(HeldRequestTest, AnEndPastItsDeadlineLeavesTheBusyWorkerAndSaysSo) {
  UnattendedHost host(guard_, settings_file_, station_.AliasFile());
  StartAndHold(host);
  EXPECT_FALSE(host.End(false, "the service's end", std::chrono::steady_clock::now() + 300ms));
  EXPECT_FALSE(host.WorkerEnded());
  EXPECT_TRUE(host.Host().DM()->Connected()) << "the database was closed under the busy worker";
  EXPECT_EQ(test::MonitorLogLinesStartingWith(Utf8ToCp1252(kWorkerLeftAtEndLogLine)), 1);
  EXPECT_EQ(test::MonitorLogLinesStartingWith("the service's end"), 1);
  EXPECT_TRUE(NothingMarked());
  // The request let go, so that the host's destructor, which waits for the worker, returns.
  station_.Simulator().Stop();
}

// Paused, the worker waits at its gate: a change made then is not published, and goes out once the host
// continues.
TEST_F(UnattendedHostTest, NothingIsPublishedWhilePausedAndTheBacklogGoesOutOnContinue) {
  UnattendedHost host(guard_, settings_file_, station_.AliasFile());
  ASSERT_EQ(host.Start(), UnattendedHost::StartResult::kMonitoring);
  ASSERT_TRUE(testing::ServeHostUntil(host, [&] { return Published(fuel_); }));

  host.RequestPause();
  ASSERT_TRUE(
      testing::ServeHostUntil(host, [&] { return host.CurrentState() == WorkerControl::State::Paused; }));
  ASSERT_TRUE(host.Host().Worker()->IsPaused());
  const int requests = ListRequests();
  const Money new_price = Money::FromCount(station_.ItemPrices().at(fuel_).ten_thousandths + 1234);
  station_.SetPrice(fuel_, new_price);
  testing::ServeHostUntil(
      host, [] { return false; }, 2500ms);
  EXPECT_FALSE(station_.PublishedAt(fuel_, new_price));
  EXPECT_EQ(ListRequests(), requests) << "a paused worker sent";

  host.RequestContinue();
  EXPECT_TRUE(testing::ServeHostUntil(host, [&] { return station_.PublishedAt(fuel_, new_price); }));
  EXPECT_EQ(host.CurrentState(), WorkerControl::State::Running);
}

// The reload reads Vigilato.ini again: a kind of sending that now takes the shop items makes the next
// detection pass record them, and they are published. The reload is logged; the worker runs on.
TEST_F(UnattendedHostTest, AReloadReadsTheSettingsFileAgainAndTheWorkerGoesOn) {
  UnattendedHost host(guard_, settings_file_, station_.AliasFile());
  ASSERT_EQ(host.Start(), UnattendedHost::StartResult::kMonitoring);
  ASSERT_TRUE(testing::ServeHostUntil(host, [&] { return Published(fuel_); }));
  EXPECT_FALSE(Published(shop_item_)) << "fuels only, so far";

  TSettings edited(settings_file_);
  edited.SetTipoEnvio(kTipoEnvioCombustivelEItem);
  edited.SaveParams();
  host.RequestReload();
  ASSERT_TRUE(testing::ServeHostUntil(host, [&] { return !host.ReloadPending(); }));
  EXPECT_EQ(host.Host().Settings()->TipoEnvio(), kTipoEnvioCombustivelEItem);
  EXPECT_TRUE(host.Host().DM()->Connected());
  EXPECT_TRUE(testing::ServeHostUntil(host, [&] { return Published(shop_item_); }));
  EXPECT_EQ(host.CurrentState(), WorkerControl::State::Running);
  EXPECT_EQ(test::MonitorLogLinesStartingWith(Utf8ToCp1252(kSettingsReloadedLogLine)), 1);
}

// A paused worker stays paused after a reload: the reload does not decide the state.
TEST_F(UnattendedHostTest, AReloadWhilePausedLeavesTheWorkerPaused) {
  UnattendedHost host(guard_, settings_file_, station_.AliasFile());
  ASSERT_EQ(host.Start(), UnattendedHost::StartResult::kMonitoring);
  host.RequestPause();
  ASSERT_TRUE(
      testing::ServeHostUntil(host, [&] { return host.CurrentState() == WorkerControl::State::Paused; }));
  host.RequestReload();
  ASSERT_TRUE(testing::ServeHostUntil(
      host, [&] { return test::MonitorLogLinesStartingWith(Utf8ToCp1252(kSettingsReloadedLogLine)) == 1; }));
  testing::ServeHostUntil(
      host, [] { return false; }, 300ms);
  EXPECT_EQ(host.CurrentState(), WorkerControl::State::Paused);
  EXPECT_TRUE(host.Host().Worker()->IsPaused());
}

// Pause, reload and continue in every order, each order served before the next, the worker's state
// checked after each: a pause is never undone by the reload, a continue never loses it, and the last of
// pause and continue decides whether prices go out.
TEST_F(UnattendedHostTest, PauseReloadAndContinueInEveryOrderEndAsTheLastWordSays) {
  UnattendedHost host(guard_, settings_file_, station_.AliasFile());
  ASSERT_EQ(host.Start(), UnattendedHost::StartResult::kMonitoring);
  ASSERT_TRUE(testing::ServeHostUntil(host, [&] { return Published(fuel_); }));
  enum class Order { kPause, kReload, kContinue };
  std::vector<Order> orders = {Order::kPause, Order::kReload, Order::kContinue};
  int price_step = 0;
  do {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(orders[0]) << static_cast<int>(orders[1])
                                      << static_cast<int>(orders[2]));
    bool run_wanted = host.RunWanted();
    for (const Order order : orders) {
      if (order == Order::kPause) host.RequestPause();
      if (order == Order::kContinue) host.RequestContinue();
      if (order == Order::kReload) host.RequestReload();
      if (order != Order::kReload) run_wanted = order == Order::kContinue;
      ASSERT_TRUE(testing::ServeHostUntil(host, [&] { return host.RunWanted() == run_wanted; }));
      // While the reload holds it, or once paused, the worker stays at its gate.
      if (!run_wanted) {
        ASSERT_TRUE(testing::ServeHostUntil(
            host, [&] { return host.CurrentState() == WorkerControl::State::Paused; }));
      }
    }
    ASSERT_TRUE(testing::ServeHostUntil(host, [&] { return !host.ReloadPending(); }));
    const Money new_price =
        Money::FromCount(station_.ItemPrices().at(fuel_).ten_thousandths + 100 + ++price_step);
    station_.SetPrice(fuel_, new_price);
    if (run_wanted) {
      EXPECT_EQ(host.CurrentState(), WorkerControl::State::Running);
      EXPECT_TRUE(testing::ServeHostUntil(host, [&] { return station_.PublishedAt(fuel_, new_price); }))
          << "a continue was lost to the reload";
    } else {
      const int requests = ListRequests();
      testing::ServeHostUntil(
          host, [] { return false; }, 2500ms);
      EXPECT_EQ(host.CurrentState(), WorkerControl::State::Paused);
      EXPECT_TRUE(host.Host().Worker()->IsPaused()) << "the reload undid the pause";
      EXPECT_EQ(ListRequests(), requests) << "a paused worker sent";
      host.RequestContinue();
      EXPECT_TRUE(testing::ServeHostUntil(host, [&] { return station_.PublishedAt(fuel_, new_price); }));
    }
  } while (std::next_permutation(orders.begin(), orders.end()));
  EXPECT_EQ(test::MonitorLogLinesStartingWith(Utf8ToCp1252(kSettingsReloadedLogLine)), 6);
}

// A database that does not answer at start-up is no reason to stop: the worker runs and keeps trying.
TEST_F(UnattendedHostTest, AnUnknownAliasStartsTheWorkerAllTheSameAndIsLogged) {
  TSettings edited(settings_file_);
  edited.SetAliasOrv("NAO_EXISTE");
  edited.SaveParams();
  UnattendedHost host(guard_, settings_file_, station_.AliasFile());
  EXPECT_EQ(host.Start(), UnattendedHost::StartResult::kWaitingForDatabase);
  EXPECT_TRUE(
      testing::ServeHostUntil(host, [&] { return host.CurrentState() == WorkerControl::State::Running; }));
  EXPECT_GE(test::MonitorLogLinesStartingWith("Erro DMConectar: "), 1);
}

// Another process holds the station's guard: nothing is made, nothing watched, and the host says why.
TEST_F(UnattendedHostTest, AGuardHeldElsewhereStartsNothing) {
  const WorkerGuard refused((station_.Folder() / "worker.lock").string());
  ASSERT_TRUE(refused.HeldElsewhere());
  UnattendedHost host(refused, settings_file_, station_.AliasFile());
  EXPECT_EQ(host.Start(), UnattendedHost::StartResult::kRefused);
  EXPECT_EQ(host.Host().Worker(), nullptr);
  EXPECT_EQ(host.Host().DM(), nullptr);
  EXPECT_EQ(host.Host().Status().Snapshot().worker_refused, WorkerRunsElsewhereText(refused));
  host.End(false, "never logged");
  EXPECT_EQ(test::MonitorLogLinesStartingWith("never logged"), 0);
  EXPECT_EQ(ListRequests(), 0);
}

}  // namespace
}  // namespace vigilato
