// The worker's connection after the configuration dialog and at start-up, against real station database
// files: whatever the dialog did to the connection and the working host, the worker ends up on the
// saved alias with the saved host's identity.
#include "app/worker_connection.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "alias_section_writer.h"
#include "app/worker_control.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "main_thread_queue.h"
#include "monitor/thread_monitora_preco.h"
#include "monitor/worker_station.h"
#include "support/monitor_log.h"
#include "support/seeded_database.h"
#include "support/test_database.h"

namespace vigilato {
namespace {

constexpr const char* kOtherAlias = "OUTRO";
constexpr const char* kOtherProduct = "PRODUTO-OUTRO";
constexpr const char* kOtherHost = "PISTA02";
constexpr const char* kOtherToken = "t0k3n-d4-p1st4-0002";
constexpr const char* kOtherCompany = "2002";

station_db::DataOptions OtherStation() {
  station_db::DataOptions options;
  options.item_count = 4;
  options.product = kOtherProduct;
  return options;
}

// The worker's station (saved alias and host, the worker paused), a second host in its database with an
// identity of its own, and a second station database named in the alias file.
class WorkerConnectionTest : public ::testing::Test {
 protected:
  WorkerConnectionTest() {
    const std::string host = station_.Data().host_name;
    station_.Exec(std::string("insert into tab_parametro_host (cod_parametro, nom_host, val_parametro) "
                              "select cod_parametro, '") +
                  kOtherHost + "', val_parametro from tab_parametro_host where nom_host = '" + host + "'");
    SetOtherHostParameter(20005, kOtherToken);
    SetOtherHostParameter(20006, kOtherCompany);
    WriteAliasSection(station_.AliasFile(), testing::TestDatabaseAlias(kOtherAlias, other_.DatabasePath()));
    station_.Settings().SaveParams();
    ConnectWorker(worker_, station_.Dm());
  }

  void SetOtherHostParameter(int code, const std::string& value) {
    station_.Exec(
        "update tab_parametro_host set val_parametro = :val where cod_parametro = :cod and nom_host = :host",
        [&](FbQuery& q) {
          q.SetInt("cod", code);
          q.SetText("val", value);
          q.SetText("host", kOtherHost);
        });
  }

  // What the dialog does while it is open: the picks it makes reconnect the database and set the
  // working host at once.
  void PickOtherAliasAndHost() {
    station_.Dm().ConectaBD(kOtherAlias);
    worker_.SetNomHostTrabalho(kOtherHost);
  }

  void ExpectWorkerOnTheSavedStation() {
    EXPECT_TRUE(station_.Dm().Connected());
    EXPECT_EQ(worker_.Identity().orv, station_.Data().product);
    EXPECT_EQ(worker_.NomHostTrabalho(), station_.Data().host_name);
    EXPECT_EQ(worker_.Identity().token_integracao, "d3m0-t0k3n-1nt3gr4c40-0001");
  }

  testing::WorkerStation station_;
  testing::SeededDatabase other_{OtherStation()};
  TThreadMonitoraPreco worker_{station_.Dm(), station_.Settings()};
};

TEST_F(WorkerConnectionTest, AConfirmedHostIsReadBackAndItsIdentityLoaded) {
  station_.Settings().SetEditDialog([](TSettings& settings) {
    settings.SetHostClone(kOtherHost);
    settings.SaveParams();
    settings.SetHostClone("not saved");
    return true;
  });
  EXPECT_TRUE(EditSettingsAndReconnect(station_.Settings(), worker_, station_.Dm()));
  EXPECT_EQ(station_.Settings().HostClone(), kOtherHost);
  EXPECT_TRUE(station_.Dm().Connected());
  EXPECT_EQ(worker_.NomHostTrabalho(), kOtherHost);
  EXPECT_EQ(worker_.Identity().token_integracao, kOtherToken);
  EXPECT_EQ(worker_.Identity().codigo_empresa, kOtherCompany);
}

// Cancelled after picking another alias and host: the settings stay, and the worker is back on the
// saved alias with the saved host, not left on what the dialog picked.
TEST_F(WorkerConnectionTest, ACancelledDialogLeavesTheWorkerOnTheSavedSettings) {
  const SettingsValues saved = station_.Settings().Values();
  station_.Settings().SetEditDialog([this](TSettings&) {
    PickOtherAliasAndHost();
    return false;
  });
  EXPECT_FALSE(EditSettingsAndReconnect(station_.Settings(), worker_, station_.Dm()));
  EXPECT_EQ(station_.Settings().Values(), saved);
  ExpectWorkerOnTheSavedStation();
}

TEST_F(WorkerConnectionTest, ADialogErrorPassesOnOnceTheWorkerIsBackOnTheSavedSettings) {
  station_.Settings().SetEditDialog([this](TSettings&) -> bool {
    PickOtherAliasAndHost();
    throw std::runtime_error("falha no diálogo");
  });
  EXPECT_THROW(EditSettingsAndReconnect(station_.Settings(), worker_, station_.Dm()), std::runtime_error);
  ExpectWorkerOnTheSavedStation();
}

// The saved alias's database cannot be opened once the dialog closes: nothing is raised, a line goes to
// the monitor log and the connection is left closed for the worker's next step to try again.
TEST_F(WorkerConnectionTest, AFailedConnectionAfterTheDialogIsLoggedAndLeftClosed) {
  const int logged_before = test::MonitorLogLinesStartingWith(kDMConectarLogPrefix);
  station_.Settings().SetEditDialog([this](TSettings&) {
    WriteAliasSection(station_.AliasFile(), testing::TestDatabaseAlias(testing::kStationAlias,
                                                                       station_.Folder() / "fora-do-ar.fdb"));
    return true;
  });
  EXPECT_TRUE(EditSettingsAndReconnect(station_.Settings(), worker_, station_.Dm()));
  EXPECT_FALSE(station_.Dm().Connected());
  EXPECT_EQ(test::MonitorLogLinesStartingWith(kDMConectarLogPrefix), logged_before + 1);
}

struct StartupCase {
  bool connect_succeeded;
  bool connected;
  bool alias_configured;
  StartupOutcome outcome;
};

class DecideStartupTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(DecideStartupTest, FollowsTheConnectionAndTheAlias) {
  const StartupCase& c = GetParam();
  EXPECT_EQ(DecideStartup(c.connect_succeeded, c.connected, c.alias_configured), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecideStartupTest,
                         ::testing::Values(StartupCase{true, true, true, StartupOutcome::kMonitor},
                                           StartupCase{true, true, false, StartupOutcome::kMonitor},
                                           StartupCase{true, false, true, StartupOutcome::kWaitForUser},
                                           StartupCase{false, false, true, StartupOutcome::kMonitorWhenUp},
                                           StartupCase{false, false, false, StartupOutcome::kWaitForUser}));

// The settings command of both shells: the dialog waits for the gate, an error of the dialog is reported,
// and the window's refresh runs all the same; a second command while the first waits is refused.
TEST_F(WorkerConnectionTest, TheSettingsCommandReportsADialogErrorAndRefreshesAllTheSame) {
  testing::MainThreadQueue main_thread;
  WorkerControl control(worker_,
                        [&main_thread](std::function<void()> call) { main_thread.Post(std::move(call)); });
  worker_.SetActive(true);
  control.Resume();
  // Once the worker has left its gate a command has to wait for it to come back there.
  ASSERT_TRUE(main_thread.ServeUntil([&] { return !worker_.IsPaused(); }));
  station_.Settings().SetEditDialog([](TSettings&) -> bool { throw std::runtime_error("o diálogo falhou"); });
  std::vector<std::string> reported;
  int refreshed = 0;
  const auto report = [&reported](const std::string& text) { reported.push_back(text); };

  EXPECT_TRUE(
      OpenSettingsWhilePaused(control, station_.Settings(), station_.Dm(), report, [&] { ++refreshed; }));
  EXPECT_FALSE(OpenSettingsWhilePaused(control, station_.Settings(), station_.Dm(), report))
      << "a second command while the first waits for the gate";
  ASSERT_TRUE(main_thread.ServeUntil([&] { return refreshed > 0; }));
  EXPECT_EQ(reported, std::vector<std::string>{"o diálogo falhou"});
  EXPECT_EQ(refreshed, 1);
  ExpectWorkerOnTheSavedStation();
  // The worker goes on, as it ran before the command.
  EXPECT_TRUE(
      main_thread.ServeUntil([&] { return control.CurrentState() == WorkerControl::State::Running; }));
  worker_.Stop();
}

}  // namespace
}  // namespace vigilato
