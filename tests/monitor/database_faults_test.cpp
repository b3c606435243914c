// The worker against the station database on a Firebird server, with the faults a station's server
// brings: an administrator ends the program's attachment, another program holds a lock the worker's
// write waits on, the server stops answering. The worker recovers with no restart, logs one line per
// failing step per cycle and waits between failing cycles, and afterwards the service has every current
// price with nothing pending.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cycle_tally.h"
#include "data/database_error.h"
#include "data/fb_watched_call.h"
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

// Time limits of a few seconds, so the faults they end show within a test.
constexpr auto kShortCallTimeLimit = 2s;
constexpr auto kShortLockTimeout = 2s;
// How long a test waits for such a limit to act: a deadline against hanging (should the limit stop
// working), far beyond what it needs.
constexpr auto kLimitDeadline = 60s;

// One log line per failing step and cycle, each naming its step.
void ExpectOneLogLinePerFailingStep(const ServerStation& station, const CycleTally& tally) {
  const std::vector<std::string> lines = testing::MonitorLogEntries(station.Folder());
  EXPECT_EQ(static_cast<int>(lines.size()), tally.FailingSteps());
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.rfind("Erro MonitorarPrecos: ", 0) == 0 ||
                line.rfind("Erro EnviaAtualizacoes: ", 0) == 0)
        << line;
  }
  EXPECT_TRUE(tally.EveryFailingCycleWaited());
}

bool LogHasEntryStartingWith(const ServerStation& station, const std::string& start) {
  for (const std::string& entry : testing::MonitorLogEntries(station.Folder())) {
    if (entry.rfind(start, 0) == 0) return true;
  }
  return false;
}

std::string ShopItem(ServerStation& station) {
  std::string cod_barra;
  station.Select("select first 1 cod_barra from tab_item where ind_combustivel = 'N' order by cod_barra",
                 [&](const FbQuery& q) { cod_barra = q.FieldText("cod_barra"); });
  return cod_barra;
}

// Another program's attachment that has changed the item's monitoring row and keeps its writing
// transaction open, so a write of that row waits on its lock until it commits.
std::unique_ptr<TDM> HoldMonitorRowLock(ServerStation& station, const std::string& cod_barra) {
  std::unique_ptr<TDM> other = station.NewConnection();
  const std::unique_ptr<FbQuery> lock = other->NewQueryAlteracao();
  lock->SetSql("update tab_monitoramento_preco set dta_alteracao = current_timestamp where cod_barra = :c");
  lock->SetText("c", cod_barra);
  other->IniciaTransacaoAlteracao();
  lock->ExecSQL();
  return other;
}

TEST(DatabaseFaults, AnAttachmentKilledByTheServerIsReopenedAndNothingIsLost) {
  ServerStation station(40);
  if (!station.Available()) GTEST_SKIP() << "Firebird server test skipped: " << station.Reason();
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  CycleTally tally(worker);
  StartWorker(worker);
  ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "the first publication of all";

  const std::string cod_barra = ShopItem(station);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int failures_before = tally.FailingSteps();
    // An administrator ends every other attachment to this database: the worker's. The worker waits at
    // its gate meanwhile, so the kill finds its attachment idle: this server (3.0) may stop serving
    // other attachments when one is ended in the middle of a request, and the test would hang on it.
    worker.Pause();
    ASSERT_TRUE(worker.WaitUntilPaused(kPatience));
    station.Exec("delete from mon$attachments where mon$attachment_id <> current_connection");
    worker.Resume();
    const Money price = Money::FromCount(50000 + round * 1111);
    station.SetPrice(cod_barra, price);
    ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience));
    EXPECT_GT(tally.FailingSteps(), failures_before) << "the killed attachment was noticed";
    EXPECT_EQ(Money::FromDouble(station.Simulator().Record().Latest(cod_barra)->product.valor), price);
  }
  worker.Stop();
  ExpectOneLogLinePerFailingStep(station, tally);
}

TEST(DatabaseFaults, AWriteThatLosesToAnotherProgramsLockIsRetriedInAFreshTransaction) {
  ServerStation station(40);
  if (!station.Available()) GTEST_SKIP() << "Firebird server test skipped: " << station.Reason();
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  CycleTally tally(worker);
  StartWorker(worker);
  ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "the first publication of all";

  // Another program changes the item's monitoring row and keeps its transaction open.
  const std::string cod_barra = ShopItem(station);
  const std::unique_ptr<TDM> other = HoldMonitorRowLock(station, cod_barra);
  // The price changes: the worker's update of that row now waits on the lock.
  const Money price = Money::FromCount(77770);
  station.SetPrice(cod_barra, price);
  ASSERT_TRUE(Eventually(
      [&] {
        return station.Count(
                   "select count(*) as n from mon$statements where mon$state = 1 and "
                   "mon$attachment_id <> current_connection and "
                   "mon$sql_text starting with 'UPDATE TAB_MONITORAMENTO_PRECO'") > 0;
      },
      kPatience))
      << "the worker's update never waited on the lock";
  // The other program commits: the waiting update fails with a write conflict inside the worker's
  // writing transaction, whose snapshot now predates the row's newest version.
  other->ConfirmaTransacao();

  ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "the change never went out";
  EXPECT_EQ(Money::FromDouble(station.Simulator().Record().Latest(cod_barra)->product.valor), price);
  worker.Stop();
  EXPECT_GE(tally.FailingSteps(), 1);
  ExpectOneLogLinePerFailingStep(station, tally);
}

TEST(DatabaseFaults, TheServerStoppedInTheMiddleOfAPassAndStartedAgainIsReconnected) {
  ServerStation station(400, ServerStation::Server::kOwn);
  if (!station.Available()) GTEST_SKIP() << "Firebird server test skipped: " << station.Reason();
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  CycleTally tally(worker);
  std::atomic<int> detection_passes = 0;
  worker.SetStepObserver([&](TThreadMonitoraPreco::Step step) {
    if (step == TThreadMonitoraPreco::Step::MonitorarPrecos) ++detection_passes;
  });
  StartWorker(worker);
  ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "the first publication of all";

  // Every price changes, so the next pass has a row to write for every item; the server stops as soon
  // as that pass has begun, and stays down for some failing cycles.
  std::map<std::string, Money> prices = station.ItemPrices();
  for (auto& [cod_barra, price] : prices) {
    price = Money::FromCount(price.ten_thousandths + 100);
    station.SetPrice(cod_barra, price);
  }
  const int passes_before = detection_passes;
  ASSERT_TRUE(Eventually([&] { return detection_passes > passes_before; }, kPatience));
  station.StopServer();
  const int failures_before = tally.FailingSteps();
  ASSERT_TRUE(Eventually([&] { return tally.FailingSteps() >= failures_before + 2; }, kPatience))
      << "the cycles with the server down never failed";

  ASSERT_TRUE(station.RestartServer());
  ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "the changes never went out";
  for (const auto& [cod_barra, price] : prices) {
    ASSERT_EQ(Money::FromDouble(station.Simulator().Record().Latest(cod_barra)->product.valor), price)
        << cod_barra;
  }
  worker.Stop();
  ExpectOneLogLinePerFailingStep(station, tally);
}

// A server that takes a request and never answers (here: stopped in its tracks) would hold a call for
// ever. The call ends after the call time limit with the program's message, the connection counts as
// lost, opening it again while the server is still silent is given up as well, and once the server
// answers the connection opens and works.
TEST(DatabaseFaults, ACallTheServerNeverAnswersEndsAfterTheTimeLimitAndTheConnectionOpensAgain) {
  ServerStation station(12, ServerStation::Server::kOwn);
  if (!station.Available()) GTEST_SKIP() << "Firebird server test skipped: " << station.Reason();
  const std::unique_ptr<TDM> dm = station.NewConnection();
  FbTimeouts timeouts;
  timeouts.call = kShortCallTimeLimit;
  dm->SetTimeouts(timeouts);
  const std::string product = dm->ObtemValorParametroSistema(5);

  ASSERT_TRUE(station.FreezeServer());
  // Each call runs apart; one still waiting at the deadline is reported, and let go by the thaw.
  const auto ends_in_time = [&](std::future<void>& call, const char* what) {
    if (call.wait_for(kLimitDeadline) == std::future_status::ready) return true;
    station.ThawServer();
    call.wait();
    ADD_FAILURE() << what << " still waited " << kLimitDeadline.count() << " s on the silent server";
    return false;
  };
  std::future<void> read = std::async(std::launch::async, [&] { dm->ObtemValorParametroSistema(5); });
  ASSERT_TRUE(ends_in_time(read, "a read"));
  try {
    read.get();
    FAIL() << "the silent server's read succeeded";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(std::string(error.what()), CallTimedOutMessage(kShortCallTimeLimit));
    EXPECT_EQ(std::string(error.what()),
              "O Banco de Dados não respondeu em 2 segundos: a operação foi cancelada e a conexão será "
              "refeita.");
    EXPECT_TRUE(error.ConnectionLost());
  }
  EXPECT_TRUE(dm->RecuperaAposFalha(true));
  EXPECT_FALSE(dm->Connected());

  std::future<void> reopen = std::async(std::launch::async, [&] { dm->ConectaBD(ServerStation::kAlias); });
  ASSERT_TRUE(ends_in_time(reopen, "opening the connection"));
  try {
    reopen.get();
    FAIL() << "the connection opened on the silent server";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(std::string(error.what()), CallTimedOutMessage(kShortCallTimeLimit));
  }
  EXPECT_FALSE(dm->Connected());

  ASSERT_TRUE(station.ThawServer());
  dm->ConectaBD(ServerStation::kAlias);
  EXPECT_EQ(dm->ObtemValorParametroSistema(5), product);
}

// The watchdog is not in the way of a working connection: calls that return in time, however many,
// are never ended, also when the limit passes many times over while the connection idles between them.
TEST(DatabaseFaults, CallsThatReturnInTimeAreNeverEnded) {
  ServerStation station(12, ServerStation::Server::kOwn);
  if (!station.Available()) GTEST_SKIP() << "Firebird server test skipped: " << station.Reason();
  const std::unique_ptr<TDM> dm = station.NewConnection();
  FbTimeouts timeouts;
  timeouts.call = 1s;
  dm->SetTimeouts(timeouts);
  const std::string product = dm->ObtemValorParametroSistema(5);
  for (int round = 0; round < 3; ++round) {
    for (int call = 0; call < 200; ++call) ASSERT_EQ(dm->ObtemValorParametroSistema(5), product);
    std::this_thread::sleep_for(2 * timeouts.call);  // idle past the limit
  }
  EXPECT_TRUE(dm->Connected());
  EXPECT_EQ(dm->ObtemValorParametroSistema(5), product);
}

// The running worker against a server that stops answering: the step in progress ends after the call
// time limit with the program's message, the following ones fail while the server stays silent, and
// once it answers again the worker reconnects by itself and the change made meanwhile goes out.
TEST(DatabaseFaults, TheWorkerOutlastsAServerThatStopsAnswering) {
  ServerStation station(40, ServerStation::Server::kOwn);
  if (!station.Available()) GTEST_SKIP() << "Firebird server test skipped: " << station.Reason();
  FbTimeouts timeouts;
  timeouts.call = kShortCallTimeLimit;
  station.Dm().SetTimeouts(timeouts);
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  CycleTally tally(worker);
  StartWorker(worker);
  ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "the first publication of all";

  const int failures_before = tally.FailingSteps();
  ASSERT_TRUE(station.FreezeServer());
  const std::string timed_out = CallTimedOutMessage(kShortCallTimeLimit);
  const bool ended = Eventually(
      [&] {
        return LogHasEntryStartingWith(station, "Erro MonitorarPrecos: " + timed_out) ||
               LogHasEntryStartingWith(station, "Erro EnviaAtualizacoes: " + timed_out);
      },
      kLimitDeadline);
  const bool reconnect_given_up =
      ended && Eventually([&] { return tally.FailingSteps() >= failures_before + 2; }, kLimitDeadline);
  ASSERT_TRUE(station.ThawServer());
  ASSERT_TRUE(ended) << "no step ended by the call time limit";
  ASSERT_TRUE(reconnect_given_up) << "reconnecting to the silent server was not given up";

  const std::string cod_barra = ShopItem(station);
  const Money price = Money::FromCount(66660);
  station.SetPrice(cod_barra, price);
  ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "the change never went out";
  EXPECT_EQ(Money::FromDouble(station.Simulator().Record().Latest(cod_barra)->product.valor), price);
  worker.Stop();
  ExpectOneLogLinePerFailingStep(station, tally);
}

// A write waiting on a lock another program holds and does not let go fails after the lock time-out
// with the server's message, and is made in a later cycle once the other program commits.
TEST(DatabaseFaults, AWriteHeldUpByAnotherProgramsLockFailsAfterTheLockTimeoutAndIsMadeLater) {
  ServerStation station(40, ServerStation::Server::kOwn);
  if (!station.Available()) GTEST_SKIP() << "Firebird server test skipped: " << station.Reason();
  FbTimeouts timeouts;
  timeouts.lock = kShortLockTimeout;
  station.Dm().SetTimeouts(timeouts);
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  CycleTally tally(worker);
  StartWorker(worker);
  ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "the first publication of all";

  // Another program changes the item's monitoring row and keeps its transaction open.
  const std::string cod_barra = ShopItem(station);
  const std::unique_ptr<TDM> other = HoldMonitorRowLock(station, cod_barra);
  const Money price = Money::FromCount(77880);
  station.SetPrice(cod_barra, price);
  const bool timed_out = Eventually(
      [&] { return LogHasEntryStartingWith(station, "Erro MonitorarPrecos: deadlock"); }, kLimitDeadline);
  other->ConfirmaTransacao();  // also lets a worker waiting for ever go on, so the test ends
  ASSERT_TRUE(timed_out) << "the write never gave up waiting on the lock";

  ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "the change never went out";
  EXPECT_EQ(Money::FromDouble(station.Simulator().Record().Latest(cod_barra)->product.valor), price);
  worker.Stop();
  ExpectOneLogLinePerFailingStep(station, tally);
}

}  // namespace
}  // namespace vigilato
