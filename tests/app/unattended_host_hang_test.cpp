// An unattended host (the service, vigilato-headless) whose reload attaches to a database server that
// takes the connection and never answers (a server PC gone dead under its TCP stack, here a server stopped
// in its tracks): the host's thread never waits on it, so pause, continue and the end are answered at
// once, the end cuts the attach short where it can and leaves it where it cannot, and nothing is logged
// after the end's line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/worker_connection.h"
#include "app/worker_host.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "monitor/server_station.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/cp1252.h"
#include "platform/worker_guard.h"
#include "serve_host_until.h"
#include "support/monitor_log.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;
using State = WorkerControl::State;

class UnattendedHostHangTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!station_.Available()) GTEST_SKIP() << "Firebird server test skipped: " << station_.Reason();
    station_.Settings().SaveParams();
  }
  void TearDown() override {
    if (station_.Available()) station_.ThawServer();
  }

  // The host started and paused, then its reload under way against the frozen server: closing the
  // connection it had (a call the end cuts short), or with `fresh_attach` opening a new one (which
  // nothing can cut short).
  void ReloadIntoTheFrozenServer(UnattendedHost& host, bool fresh_attach) {
    ASSERT_EQ(host.Start(), UnattendedHost::StartResult::kMonitoring);
    host.RequestPause();
    ASSERT_TRUE(testing::ServeHostUntil(host, [&] { return host.CurrentState() == State::Paused; }));
    // The worker waits at its gate: the host's thread (this one) may close its connection.
    if (fresh_attach) host.Host().DM()->Disconnect();
    ASSERT_TRUE(station_.FreezeServer());
    host.RequestReload();
    ASSERT_TRUE(testing::ServeHostUntil(host, [] { return WorkerConnectionUnderWay(); }))
        << "the reload never began to connect";
    testing::ServeHostUntil(
        host, [] { return false; }, 300ms);
    ASSERT_TRUE(WorkerConnectionUnderWay()) << "the frozen server answered";
  }

  // Pause and continue are taken at once while the reload waits on the server.
  void OrdersAreAnswered(UnattendedHost& host) {
    EXPECT_TRUE(host.ReloadPending());
    // A continue is taken at once; the worker waits for the reload all the same.
    host.RequestContinue();
    ASSERT_TRUE(testing::ServeHostUntil(
        host, [&] { return host.RunWanted(); }, 5s));
    EXPECT_TRUE(host.Host().Worker()->IsPaused()) << "the worker ran beside the reload";
    // And a pause after it holds, once the reload is over too.
    host.RequestPause();
    ASSERT_TRUE(testing::ServeHostUntil(
        host, [&] { return !host.RunWanted(); }, 5s));
    EXPECT_EQ(host.CurrentState(), State::Paused);
    ASSERT_TRUE(WorkerConnectionUnderWay());
  }

  // Once the server answers again and whatever was left has returned, the end's line is still the last.
  void TheEndStaysTheLastLine(const std::string& last_line) {
    station_.ThawServer();
    const auto give_up = std::chrono::steady_clock::now() + 120s;
    while (WorkerConnectionUnderWay() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(WorkerConnectionUnderWay());
    std::this_thread::sleep_for(200ms);
    const std::string log = test::MonitorLogText();
    const std::size_t at = log.rfind(last_line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.find('\n', at), log.size() - 1) << "logged after the end:\n" << log.substr(at);
    EXPECT_EQ(test::MonitorLogLinesStartingWith(Utf8ToCp1252(kSettingsReloadedLogLine)), 0);
  }

  testing::ServerStation station_{4, testing::ServerStation::Server::kOwn};
  WorkerGuard guard_{(station_.Folder() / "worker.lock").string()};
};

// The reload closes the connection it had first: the end cuts that call short, and everything ends in order
// within the bound.
TEST_F(UnattendedHostHangTest, OrdersAreAnsweredWhileTheReloadWaitsAndTheEndCutsItShort) {
  UnattendedHost host(guard_, station_.Folder() / "Vigilato.ini", station_.AliasFile());
  ReloadIntoTheFrozenServer(host, false);
  OrdersAreAnswered(host);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(host.End(true, "the host's end", asked + kEndWaitLimit));
  EXPECT_TRUE(host.WorkerEnded());
  EXPECT_EQ(test::MonitorLogLinesStartingWith(Utf8ToCp1252(kWorkerLeftAtEndLogLine)), 0);
  TheEndStaysTheLastLine("the host's end");
}

// A fresh attach cannot be cut short: the end goes ahead without it at its deadline, says so, and the
// attach that returns later logs nothing.
TEST_F(UnattendedHostHangTest, OrdersAreAnsweredWhileTheReloadAttachesAndTheEndLeavesIt) {
  UnattendedHost host(guard_, station_.Folder() / "Vigilato.ini", station_.AliasFile());
  ReloadIntoTheFrozenServer(host, true);
  OrdersAreAnswered(host);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(host.End(true, "the host's end", asked + kEndWaitLimit)) << "the frozen attach ended";
  EXPECT_TRUE(host.WorkerEnded());
  EXPECT_EQ(test::MonitorLogLinesStartingWith(Utf8ToCp1252(kWorkerLeftAtEndLogLine)), 1);
  TheEndStaysTheLastLine("the host's end");
}

// Without a deadline (a host that may wait) the end still cuts the attach short where the client lets
// it: once the server answers, everything ends in order.
TEST_F(UnattendedHostHangTest, AnEndWithoutDeadlineWaitsForTheAttachAndEndsInOrder) {
  UnattendedHost host(guard_, station_.Folder() / "Vigilato.ini", station_.AliasFile());
  ReloadIntoTheFrozenServer(host, true);
  std::thread thaw([&] {
    std::this_thread::sleep_for(1s);
    station_.ThawServer();
  });
  EXPECT_TRUE(host.End(true, "the host's end"));
  thaw.join();
  EXPECT_TRUE(host.WorkerEnded());
  EXPECT_FALSE(WorkerConnectionUnderWay());
  EXPECT_EQ(test::MonitorLogLinesStartingWith(Utf8ToCp1252(kWorkerLeftAtEndLogLine)), 0);
  EXPECT_EQ(test::MonitorLogLinesStartingWith("the host's end"), 1);
}

}  // namespace
}  // namespace vigilato
