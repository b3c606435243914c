// Start-up and shutdown of the application model against a real station database file, with a shell
// that records what the session asks of it.
#include "app/desktop_session.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_thread_queue.h"
#include "app/worker_control.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/ini_file.h"
#include "support/recording_notifier.h"
#include "support/seeded_database.h"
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

  Strings calls;
  Strings errors;
  std::deque<DialogAction> dialog_actions;
  std::unique_ptr<WorkerControl> control;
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

TEST_F(DesktopSessionTest, SettingsWithoutAHostRunTheDialogAgainAndACancelStillStarts) {
  WriteSettings(database_.Alias(), "");
  DesktopSession session(shell_, settings_file_, database_.AliasFile());
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(shell_.calls, (Strings{"window", "dialog", "tray"}));
  EXPECT_TRUE(shell_.errors.empty());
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

}  // namespace
}  // namespace vigilato
