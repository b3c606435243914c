// Start-up and shutdown of the application model against a real station database file, with a shell
// that records what the session asks of it.
#include "app/desktop_session.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_thread_queue.h"
#include "app/service_status_file.h"
#include "app/service_view.h"
#include "app/tray_status.h"
#include "app/worker_connection.h"
#include "app/worker_control.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/cp1252.h"
#include "platform/ini_file.h"
#include "platform/worker_guard.h"
#include "support/monitor_log.h"
#include "support/recording_notifier.h"
#include "support/seeded_database.h"
#include "support/stand_in_service_manager.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::SeededDatabase;
using testing::TempFolder;
using Strings = std::vector<std::string>;

station_db::DataOptions SmallStation() {
  station_db::DataOptions options;
  options.item_count = 4;
  return options;
}

class RecordingShell : public DesktopShell {
 public:
  using DialogAction = std::function<bool(TSettings&)>;

  WorkerControl& MakeMainWindow(TDM&, TSettings&, TThreadMonitoraPreco& worker) override {
    calls.push_back("window");
    control = std::make_unique<WorkerControl>(
        worker, [this](std::function<void()> call) { main_thread.Post(std::move(call)); });
    return *control;
  }
  void PutTrayUp() override { calls.push_back("tray"); }
  void ShowMainWindow() override { calls.push_back("show"); }
  bool RunConfigDialog(TSettings& settings, TDM&, TThreadMonitoraPreco* worker) override {
    calls.push_back(worker == nullptr ? "dialog before the worker" : "dialog");
    values_seen.push_back(settings.Values());
    if (dialog_actions.empty()) return false;
    DialogAction action = std::move(dialog_actions.front());
    dialog_actions.pop_front();
    return action(settings);
  }
  void ReportError(const std::string& text) override { errors.push_back(text); }
  void ReleaseViews() override {
    calls.push_back("release");
    control.reset();
  }
  void ServeEventsBriefly() override {
    main_thread.ServeUntil([] { return true; });
  }
  void EndDialogs() override { calls.push_back("end dialogs"); }
  void ViewService(ServiceView& view) override {
    calls.push_back("view service");
    service_view = &view;
  }
  void StopViewingService() override {
    calls.push_back("stop viewing");
    service_view = nullptr;
  }

  Strings calls;
  Strings errors;
  std::vector<SettingsValues> values_seen;  // by each dialog, as it opened
  std::deque<DialogAction> dialog_actions;
  std::unique_ptr<WorkerControl> control;
  ServiceView* service_view = nullptr;
  testing::MainThreadQueue main_thread;
};

class DesktopSessionTest : public ::testing::Test {
 protected:
  void WriteSettings(const std::string& alias, const std::string& host) {
    IniFile file(settings_file_);
    file.WriteString("Geral", "Alias", alias);
    file.WriteString("Geral", "HostClone", host);
    file.WriteString("Geral", "TipoEnvio", kTipoEnvioCombustivel);
  }

  // The dialog confirms with these values, saved as the real dialog does.
  void ThenDialogConfirms(std::optional<std::string> alias, std::optional<std::string> host) {
    shell_.dialog_actions.push_back([alias, host](TSettings& settings) {
      if (alias) settings.SetAliasOrv(*alias);
      if (host) settings.SetHostClone(*host);
      settings.SaveParams();
      return true;
    });
  }
  void ThenDialogCancels() {
    shell_.dialog_actions.push_back([](TSettings&) { return false; });
  }

  bool MonitoringBegins() {
    return shell_.main_thread.ServeUntil(
        [&] { return database_.QueryInt("select count(*) from tab_monitoramento_preco") > 0; });
  }

  TempFolder folder_{"vigilato-session"};
  testing::ScopedCurrentDirectory current_{folder_.Path()};
  SeededDatabase database_{SmallStation()};
  std::filesystem::path settings_file_ = folder_ / "Vigilato.ini";
  testing::RecordingNotifier notifier_;
  RecordingShell shell_;
};

TEST_F(DesktopSessionTest, CompleteSettingsAndAReachableDatabaseMonitorWithTheWindowHidden) {
  WriteSettings(database_.Alias(), database_.HostName());
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(shell_.calls, (Strings{"window", "tray"}));
  EXPECT_TRUE(session.DM()->Connected());
  EXPECT_EQ(shell_.control->CurrentState(), WorkerControl::State::Running);
  EXPECT_EQ(session.Worker()->NomHostTrabalho(), database_.HostName());
  // The worker records the station's items.
  EXPECT_TRUE(MonitoringBegins());
  session.Shutdown();
  EXPECT_EQ(shell_.calls.back(), "release");
  EXPECT_TRUE(session.Worker()->Finished());
  EXPECT_EQ(session.DM(), nullptr);
  EXPECT_TRUE(shell_.errors.empty());
}

TEST_F(DesktopSessionTest, AFirstStartRunsTheDialogBeforeTheWorkerExists) {
  shell_.dialog_actions.push_back([&](TSettings& settings) {
    settings.SetAliasOrv(database_.Alias());
    settings.SetHostClone(database_.HostName());
    settings.SaveParams();
    return true;
  });
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(shell_.calls, (Strings{"dialog before the worker", "window", "tray"}));
  EXPECT_EQ(shell_.control->CurrentState(), WorkerControl::State::Running);
}

// The first dialog, before the worker exists, confirms an alias without a host; start-up finds the host
// missing and asks again, with the worker made.
TEST_F(DesktopSessionTest, AFirstStartAsksAgainWhileTheHostIsMissing) {
  ThenDialogConfirms(database_.Alias(), "");
  ThenDialogConfirms(std::nullopt, database_.HostName());
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(shell_.calls, (Strings{"dialog before the worker", "window", "dialog", "tray"}));
  ASSERT_EQ(shell_.values_seen.size(), 2u);
  EXPECT_EQ(shell_.values_seen[0], SettingsValues{});  // the defaults
  EXPECT_EQ(shell_.values_seen[1].AliasOrv, database_.Alias());
  EXPECT_TRUE(shell_.values_seen[1].HostClone.empty());
  EXPECT_TRUE(session.DM()->Connected());
  EXPECT_EQ(shell_.control->CurrentState(), WorkerControl::State::Running);
  EXPECT_EQ(session.Worker()->NomHostTrabalho(), database_.HostName());
}

TEST_F(DesktopSessionTest, SettingsWithoutAHostRunTheDialogAgainAndTheConfirmedHostIsWorkedFor) {
  WriteSettings(database_.Alias(), "");
  ThenDialogConfirms(std::nullopt, database_.HostName());
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(shell_.calls, (Strings{"window", "dialog", "tray"}));
  EXPECT_EQ(session.Worker()->NomHostTrabalho(), database_.HostName());
  EXPECT_EQ(shell_.control->CurrentState(), WorkerControl::State::Running);
}

// A cancelled dialog is no error: start-up goes on with an empty host, and the database answers, so
// monitoring starts.
TEST_F(DesktopSessionTest, SettingsWithoutAHostRunTheDialogAgainAndACancelStillStarts) {
  WriteSettings(database_.Alias(), "");
  ThenDialogCancels();
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(shell_.calls, (Strings{"window", "dialog", "tray"}));
  EXPECT_TRUE(shell_.errors.empty());
  EXPECT_EQ(session.Worker()->NomHostTrabalho(), "");
  EXPECT_EQ(shell_.control->CurrentState(), WorkerControl::State::Running);
}

// Both dialogs cancelled: the default alias is not in the alias file. The user is told, and since only
// the user can mend that, the program waits with its window shown and the worker paused.
TEST_F(DesktopSessionTest, AFirstStartCancelledWaitsForTheUserAfterTheAliasError) {
  ThenDialogCancels();
  ThenDialogCancels();
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(shell_.calls, (Strings{"dialog before the worker", "window", "dialog", "tray", "show"}));
  EXPECT_FALSE(notifier_.Errors().empty());
  EXPECT_FALSE(notifier_.Warnings().empty());
  EXPECT_TRUE(shell_.errors.empty());
  EXPECT_EQ(shell_.control->CurrentState(), WorkerControl::State::Paused);
  EXPECT_EQ(test::MonitorLogLinesStartingWith(kDMConectarLogPrefix), 1);
  // The worker stays at its gate and tries nothing more.
  const std::size_t warnings = notifier_.Warnings().size();
  shell_.main_thread.ServeUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(session.Worker()->IsPaused());
  EXPECT_EQ(notifier_.Warnings().size(), warnings);
}

// A database that cannot be opened at start-up is logged; the window says so, and the worker runs and
// keeps trying until the database is back.
TEST_F(DesktopSessionTest, ADatabaseThatCannotBeOpenedIsLoggedAndWaitedFor) {
  WriteSettings(database_.Alias(), database_.HostName());
  const std::filesystem::path database = database_.DatabasePath();
  const std::filesystem::path put_aside = database.string() + ".aside";
  std::filesystem::rename(database, put_aside);
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  ASSERT_TRUE(session.Start());
  EXPECT_TRUE(shell_.errors.empty());
  EXPECT_EQ(shell_.calls, (Strings{"window", "tray", "show"}));
  EXPECT_EQ(test::MonitorLogLinesStartingWith(kDMConectarLogPrefix), 1);
  EXPECT_EQ(shell_.control->CurrentState(), WorkerControl::State::Running);
  // The worker's own steps try again, and fail while the database is away.
  EXPECT_TRUE(shell_.main_thread.ServeUntil(
      [] { return test::MonitorLogLinesStartingWith("Erro MonitorarPrecos: ") > 0; }));
  EXPECT_FALSE(session.DM()->Connected());

  // The database is back: monitoring starts by itself.
  std::filesystem::rename(put_aside, database);
  EXPECT_TRUE(
      shell_.main_thread.ServeUntil([&] { return session.DM()->Connected(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(MonitoringBegins());
}

TEST_F(DesktopSessionTest, AnAliasMissingFromTheAliasFileWaitsForTheUserWithTheWindowShown) {
  WriteSettings("NAOEXISTE", database_.HostName());
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(shell_.calls, (Strings{"window", "tray", "show"}));
  EXPECT_FALSE(session.DM()->Connected());
  EXPECT_NE(shell_.control->CurrentState(), WorkerControl::State::Running);
}

TEST_F(DesktopSessionTest, ADialogErrorEndsStartUpAndIsReported) {
  WriteSettings(database_.Alias(), "");
  shell_.dialog_actions.push_back([](TSettings&) -> bool { throw std::runtime_error("falha no diálogo"); });
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  EXPECT_FALSE(session.Start());
  EXPECT_EQ(shell_.errors, Strings{"falha no diálogo"});
  EXPECT_EQ(shell_.calls, (Strings{"window", "dialog"}));
}

// The session ends inside the first-start dialog, before the worker exists: start-up goes no further
// once the dialog returns, and nothing is released before Shutdown.
TEST_F(DesktopSessionTest, AnEndInsideTheFirstStartDialogEndsStartUpThere) {
  DesktopSession* running = nullptr;
  shell_.dialog_actions.push_back([&](TSettings&) {
    running->EndInOrder();
    EXPECT_NE(running->DM(), nullptr);
    return false;
  });
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  running = &session;
  ASSERT_TRUE(session.Start());
  EXPECT_TRUE(shell_.errors.empty());
  EXPECT_EQ(shell_.calls, (Strings{"dialog before the worker", "end dialogs"}));
  EXPECT_EQ(session.Worker(), nullptr);
  ASSERT_NE(session.DM(), nullptr);
  EXPECT_FALSE(session.DM()->Connected());
  session.Shutdown();
  EXPECT_EQ(session.DM(), nullptr);
}

// The session ends inside the configuration dialog of the running program: the worker has ended and
// the database is closed before the dialog returns, and the settings command that opened it does not
// connect the database again as it unwinds.
TEST_F(DesktopSessionTest, AnEndInsideTheSettingsDialogLeavesTheWorkerEndedAndTheDatabaseClosed) {
  WriteSettings(database_.Alias(), database_.HostName());
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(MonitoringBegins());
  std::uint64_t calls_at_the_end = 0;
  bool worker_ended_in_dialog = false;
  shell_.dialog_actions.push_back([&](TSettings&) {
    session.EndInOrder();
    worker_ended_in_dialog = session.Worker()->Finished();
    calls_at_the_end = session.DM()->DatabaseCallCount();
    return false;
  });
  bool dialog_over = false;
  Strings reported;
  ASSERT_TRUE(OpenSettingsWhilePaused(
      *shell_.control, *session.Settings(), *session.DM(),
      [&](const std::string& text) { reported.push_back(text); }, [&] { dialog_over = true; }));
  ASSERT_TRUE(shell_.main_thread.ServeUntil([&] { return dialog_over; }));
  EXPECT_TRUE(worker_ended_in_dialog);
  EXPECT_TRUE(reported.empty());
  EXPECT_FALSE(session.DM()->Connected());
  EXPECT_EQ(session.DM()->DatabaseCallCount(), calls_at_the_end);
  EXPECT_EQ(test::MonitorLogLinesStartingWith(kDMConectarLogPrefix), 0);
  session.Shutdown();
  EXPECT_EQ(session.DM(), nullptr);
}

// Another process runs the station's worker (it holds the worker guard; here a guard of the test's own,
// taken first by another guard object): this program's worker never runs, whatever the user presses,
// and the window, shown at once, and the tray say why.
TEST_F(DesktopSessionTest, AWorkerGuardHeldElsewhereKeepsTheWorkerAtItsGateAndSaysWhy) {
  WriteSettings(database_.Alias(), database_.HostName());
  const std::string guard_name = (folder_ / "worker.lock").string();
  const WorkerGuard other_program(guard_name);
  const WorkerGuard this_program(guard_name);
  ASSERT_FALSE(this_program.MayRunWorker());
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(shell_.calls, (Strings{"window", "tray", "show"}));
  EXPECT_TRUE(session.DM()->Connected());
  shell_.control->Resume();  // the user presses "Iniciar"
  shell_.main_thread.ServeUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(shell_.control->CurrentState(), WorkerControl::State::Paused);
  EXPECT_TRUE(session.Worker()->IsPaused());
  EXPECT_EQ(database_.QueryInt("select count(*) from tab_monitoramento_preco"), 0) << "nothing was watched";
  const WorkerStatusSnapshot status = session.Status().Snapshot();
  EXPECT_EQ(status.worker_refused, WorkerRunsElsewhereText(this_program));
  EXPECT_EQ(WorkerStateText(shell_.control->CurrentState(), status), WorkerRunsElsewhereText(this_program));
  EXPECT_NE(TrayHint(shell_.control->CurrentState(), status).find(this_program.Description()),
            std::string::npos);
  EXPECT_EQ(IconState(shell_.control->CurrentState(), status), TrayIconState::Paused);
}

// The guard is this process's: the worker runs as always.
TEST_F(DesktopSessionTest, AWorkerGuardHeldByThisProgramLetsTheWorkerRun) {
  WriteSettings(database_.Alias(), database_.HostName());
  const WorkerGuard this_program((folder_ / "worker.lock").string());
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(shell_.calls, (Strings{"window", "tray"}));
  EXPECT_EQ(shell_.control->CurrentState(), WorkerControl::State::Running);
  EXPECT_TRUE(session.Status().Snapshot().worker_refused.empty());
  EXPECT_TRUE(MonitoringBegins());
}

// The desktop is the view of a running service, which holds the worker; the service is then deleted under
// it: the desktop takes the worker guard and runs the worker itself, as it would have at its start, and
// the window and the tray show its worker from then on. (Disabled and stopped counts as gone too:
// ServiceView's own test.)
TEST_F(DesktopSessionTest, AServiceDeletedUnderTheViewLetsTheDesktopRunTheWorker) {
  WriteSettings(database_.Alias(), database_.HostName());
  testing::StandInManager manager;
  ServiceQuery running;
  running.state = ServiceRunState::kRunning;
  running.process_id = 77;
  manager.Set(running);
  std::optional<WorkerGuard> guard;
  const std::string guard_name = (folder_ / "worker.lock").string();
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  session.ViewService(manager, ServiceStatusFile(folder_.Path()), [&] { guard.emplace(guard_name); });
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(shell_.calls, (Strings{"window", "tray", "view service"}));
  ASSERT_NE(shell_.service_view, nullptr);
  EXPECT_FALSE(session.TakeWorkerIfServiceGone()) << "the service runs";
  EXPECT_FALSE(guard.has_value());
  EXPECT_FALSE(session.DM()->Connected()) << "the view connects nothing";

  ServiceQuery deleted;
  deleted.state = ServiceRunState::kNotInstalled;
  manager.Set(deleted);
  ServiceView& view = *shell_.service_view;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(view.WaitForManager(std::chrono::seconds(10)));
    view.Refresh(std::chrono::system_clock::now());
  }
  ASSERT_TRUE(session.TakeWorkerIfServiceGone());
  EXPECT_EQ(session.Service(), nullptr);
  EXPECT_EQ(shell_.service_view, nullptr);
  ASSERT_TRUE(guard.has_value()) << "the worker guard is taken before the worker runs";
  EXPECT_TRUE(guard->Held());
  EXPECT_EQ(shell_.calls, (Strings{"window", "tray", "view service", "stop viewing"}))
      << "the tray stays up; the window is not shown: the database answers";
  EXPECT_TRUE(session.DM()->Connected());
  EXPECT_EQ(shell_.control->CurrentState(), WorkerControl::State::Running);
  EXPECT_TRUE(MonitoringBegins());
  EXPECT_EQ(test::MonitorLogLinesStartingWith(Utf8ToCp1252(kServiceGoneLogLine)), 1);
  EXPECT_FALSE(session.TakeWorkerIfServiceGone()) << "once";
  session.Shutdown();
  EXPECT_TRUE(shell_.errors.empty());
}

}  // namespace
}  // namespace vigilato
