// The end of the session against a database server that does not answer (a server PC switched off, here
// a server stopped in its tracks): opening a connection cannot be cut short, so start-up and the
// settings' reconnection open it off the main thread while the shell's events are served, and the end
// of the session waits for the worker only so long before it lets the session end.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/desktop_session.h"
#include "app/main_thread_queue.h"
#include "app/worker_connection.h"
#include "app/worker_control.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "monitor/server_station.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/cp1252.h"
#include "support/monitor_log.h"
#include "support/recording_notifier.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;

// A shell with no windows whose event serving runs the worker's posted reports and a hook of the test's
// (where a real shell would hear the end of the session).
class ServingShell : public DesktopShell {
 public:
  WorkerControl& MakeMainWindow(TDM&, TSettings&, TThreadMonitoraPreco& worker) override {
    // As the shells do, a call still queued when the control has gone does nothing.
    control = std::make_unique<WorkerControl>(worker, [this, alive = alive_](std::function<void()> call) {
      main_thread.Post([alive, call = std::move(call)] {
        if (*alive) call();
      });
    });
    return *control;
  }
  void PutTrayUp() override {}
  void ShowMainWindow() override {}
  bool RunConfigDialog(TSettings&, TDM&, TThreadMonitoraPreco*) override { return false; }
  void ReportError(const std::string& text) override { errors.push_back(text); }
  void ReleaseViews() override {
    *alive_ = false;
    control.reset();
  }
  void ServeEventsBriefly() override {
    if (on_serve) on_serve();
    if (main_thread.Serve() == 0) std::this_thread::sleep_for(5ms);
  }

  std::function<void()> on_serve;
  std::vector<std::string> errors;
  std::unique_ptr<WorkerControl> control;
  testing::MainThreadQueue main_thread;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Lets a frozen server go on after `limit` unless the test did so before: a build that waits for the
// connection still ends its test, failing it.
class ThawLater {
 public:
  ThawLater(testing::ServerStation& station, std::chrono::seconds limit)
      : thread_([this, &station, limit] {
          std::unique_lock hold(lock_);
          if (!done_signal_.wait_for(hold, limit, [this] { return done_; })) station.ThawServer();
        }) {}
  ~ThawLater() {
    {
      const std::lock_guard hold(lock_);
      done_ = true;
    }
    done_signal_.notify_all();
    thread_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable done_signal_;
  bool done_ = false;
  std::thread thread_;
};

class SessionEndLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!station_.Available()) GTEST_SKIP() << "Firebird server test skipped: " << station_.Reason();
    // The session reads the station's settings from their file.
    station_.Settings().SaveParams();
  }

  std::unique_ptr<DesktopSession> MakeSession() {
    return std::make_unique<DesktopSession>(shell_, station_.Folder() / "Vigilato.ini", station_.AliasFile());
  }

  testing::ServerStation station_{4, testing::ServerStation::Server::kOwn};
  testing::RecordingNotifier notifier_;
  ServingShell shell_;
};

TEST_F(SessionEndLimitTest, StartUpAnswersTheEndOfTheSessionWhileTheDatabaseDoesNot) {
  ASSERT_TRUE(station_.FreezeServer());
  const auto session = MakeSession();
  bool ended = false;
  bool connection_under_way_at_the_end = false;
  std::optional<std::chrono::steady_clock::time_point> under_way_since;
  shell_.on_serve = [&] {
    if (ended || !WorkerConnectionUnderWay()) return;
    // Once the attachment is surely on its way to the frozen server.
    if (!under_way_since) under_way_since = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() < *under_way_since + 1s) return;
    ended = true;
    // The end of the session, heard while start-up waits on the server.
    session->EndInOrder();
    connection_under_way_at_the_end = WorkerConnectionUnderWay();
    station_.ThawServer();
  };
  {
    const ThawLater safety(station_, 30s);
    EXPECT_TRUE(session->Start());
  }
  EXPECT_TRUE(ended) << "no event was served while the database was being opened";
  EXPECT_TRUE(connection_under_way_at_the_end) << "the end waited for the connection";
  EXPECT_TRUE(session->Worker()->Finished());
  session->Shutdown();
  EXPECT_EQ(session->DM(), nullptr);
}

TEST_F(SessionEndLimitTest, TheEndGoesAheadWithoutAWorkerStillOpeningAConnection) {
  const auto session = MakeSession();
  session->SetEndWaitLimit(1500ms);
  ASSERT_TRUE(session->Start());
  ASSERT_TRUE(session->DM()->Connected());
  // The server goes away under the running worker and comes back frozen, and the worker's next attempt
  // opens a connection the server never answers. Its failures back off 1, 2, 4, 8, 16 s: right after
  // the fifth, the next attempt is far enough away to bring the server back before it, even on a busy
  // machine.
  station_.StopServer();
  const auto failures = [&] { return session->Status().Snapshot().consecutive_failed_cycles; };
  ASSERT_TRUE(shell_.main_thread.ServeUntil([&] { return failures() >= 5; }, 120s));
  const int failed_before = failures();
  const auto retry = session->Status().Snapshot().next_attempt;
  ASSERT_TRUE(retry.has_value());
  ASSERT_TRUE(station_.RestartServer());
  ASSERT_TRUE(station_.FreezeServer());
  ASSERT_LT(std::chrono::system_clock::now(), *retry) << "the server came back after the worker's attempt";
  shell_.main_thread.ServeUntil([&] { return std::chrono::system_clock::now() > *retry + 2s; }, 60s);
  ASSERT_EQ(failures(), failed_before) << "the attempt did not wait on the frozen server";
  ASSERT_FALSE(session->Worker()->Finished());

  bool worker_ended_at_the_end = true;
  bool ended_in_order = true;
  {
    const ThawLater safety(station_, 30s);
    ended_in_order = session->EndInOrder();
    worker_ended_at_the_end = session->Worker()->Finished();
  }
  EXPECT_FALSE(ended_in_order);
  EXPECT_FALSE(worker_ended_at_the_end) << "the end waited for the connection to be opened";
  EXPECT_EQ(test::MonitorLogLinesStartingWith(Utf8ToCp1252(kWorkerLeftAtSessionEndLogLine)), 1);
  // The server answers again: the worker ends and is let go in order.
  station_.ThawServer();
  session->Shutdown();
  EXPECT_TRUE(session->Worker() == nullptr || session->Worker()->Finished());
  EXPECT_EQ(session->DM(), nullptr);
}

// After the settings dialog the worker's reconnection waits on the server off the main thread, whose
// events are served meanwhile.
TEST_F(SessionEndLimitTest, TheReconnectionAfterTheSettingsServesEventsWhileTheDatabaseDoesNotAnswer) {
  const auto session = MakeSession();
  ASSERT_TRUE(session->Start());
  bool served_while_frozen = false;
  shell_.control->SetEventServer([&] {
    if (!WorkerConnectionUnderWay()) return;
    served_while_frozen = true;
    station_.ThawServer();
  });
  session->Settings()->SetEditDialog([&](TSettings&) {
    session->DM()->Disconnect();
    EXPECT_TRUE(station_.FreezeServer());
    return false;
  });
  bool over = false;
  {
    const ThawLater safety(station_, 30s);
    ASSERT_TRUE(OpenSettingsWhilePaused(
        *shell_.control, *session->Settings(), *session->DM(), [](const std::string&) {},
        [&] { over = true; }));
    ASSERT_TRUE(shell_.main_thread.ServeUntil([&] { return over; }, 60s));
  }
  EXPECT_TRUE(served_while_frozen) << "the main thread waited on the server";
  EXPECT_TRUE(session->DM()->Connected());
  session->Shutdown();
}

}  // namespace
}  // namespace vigilato
