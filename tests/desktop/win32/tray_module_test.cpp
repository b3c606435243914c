// The tray module drawn by Windows: its menu, its hint and icon following the worker, the icon put up
// once a notification area exists and again when it is made anew, and its items opening the window
// and the configuration dialog with the worker held at its gate.
#include <gtest/gtest.h>

#include "app/tray_status.h"
#include "desktop/win32/config_dialog.h"
#include "desktop/win32/main_window.h"
#include "desktop/win32/tray_module.h"
#include "desktop/win32/win32_text.h"
#include "desktop/win32/win32_window.h"
#include "win32_station.h"

namespace vigilato {
namespace {

class TrayModuleTest : public ::testing::Test {
 protected:
  TrayModuleTest()
      : window_(
            station_.Control(), station_.DM(), station_.Settings(), [] { return WorkerStatusSnapshot{}; },
            [](const std::filesystem::path&) {}) {}

  std::unique_ptr<TDMThread> MakeTray(bool area_exists = true) {
    return std::make_unique<TDMThread>(window_, station_.Control(), station_.Settings(), station_.DM(),
                                       [this, area_exists] { return area_exists || area_appeared_; });
  }

  test::Win32Station station_;
  TFrmPrincipal window_;
  bool area_appeared_ = false;
};

std::string MenuText(HMENU menu, UINT position) {
  wchar_t text[128] = {};
  GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
  return Narrow(text);
}

TEST_F(TrayModuleTest, TheMenuHasItsTwoItemsAndNoDefault) {
  const auto tray = MakeTray();
  HMENU menu = tray->PopTrayIcon();
  ASSERT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_EQ(MenuText(menu, 0), "Exibir Monitor");
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(MenuText(menu, 2), "Configurações");
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), static_cast<UINT>(-1));
  EXPECT_EQ(tray->Hint(), "Varnel Monitor de Preços - Running");
}

TEST_F(TrayModuleTest, TheHintAndIconFollowTheWorkersStatus) {
  const auto tray = MakeTray();
  WorkerStatusSnapshot status;
  status.consecutive_failed_cycles = kFailedCyclesForFailureIcon;
  status.next_attempt = std::chrono::system_clock::now() + std::chrono::seconds(8);
  tray->SetStatusSource([&status] { return status; });
  EXPECT_EQ(tray->Hint(), TrayHint(WorkerControl::State::Paused, status).substr(0, 127));
  EXPECT_NE(tray->Hint().find('\n'), std::string::npos);
  EXPECT_EQ(tray->IconState(), TrayIconState::Paused);
  station_.Worker().SetActive(true);
  station_.Control().Model().Resume();
  tray->RefreshStatus();
  EXPECT_EQ(tray->IconState(), TrayIconState::Failing);
  EXPECT_EQ(tray->Hint(), TrayHint(WorkerControl::State::Running, status).substr(0, 127));
  // Publishing failing for five minutes is told once.
  status.publishing_failing_since = std::chrono::system_clock::now() - std::chrono::minutes(6);
  tray->RefreshStatus();
  tray->RefreshStatus();
  ASSERT_EQ(tray->Notifications().size(), 1u);
  EXPECT_EQ(tray->Notifications()[0], PublishingAlarm::kFailing);
}

TEST_F(TrayModuleTest, TheIconGoesUpWhenTheNotificationAreaAppearsAndAgainWhenItIsMadeAnew) {
  const auto tray = MakeTray(false);
  EXPECT_FALSE(tray->TrayIconShown());
  EXPECT_TRUE(tray->WatchingForArea());
  area_appeared_ = true;
  ASSERT_TRUE(test::ServeUntil([&tray] { return !tray->WatchingForArea(); }, std::chrono::seconds(5)));
  const int added = tray->TimesIconAdded();
  SendMessageW(tray->Window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  if (added > 0) {
    EXPECT_EQ(tray->TimesIconAdded(), added + 1);
  } else {
    // This display's desktop has no notification area for the icon to go to.
    GTEST_SKIP() << "Shell_NotifyIconW refused the icon here";
  }
}

TEST_F(TrayModuleTest, ExibirMonitorAndADoubleClickShowTheWindowRefreshed) {
  const auto tray = MakeTray();
  SendMessageW(tray->Window(), WM_COMMAND, TDMThread::kMnuExibirMonitor, 0);
  ASSERT_TRUE(window_.Visible());
  EXPECT_EQ(WindowTextUtf8(window_.ControlWindow(TFrmPrincipal::kLbStatus)), "Banco de dados Disconectado");
  SendMessageW(window_.Window(), WM_CLOSE, 0, 0);
  ASSERT_FALSE(window_.Visible());
  SendMessageW(tray->Window(), TDMThread::kIconMessage, 0, MAKELPARAM(WM_LBUTTONDBLCLK, TDMThread::kIconId));
  EXPECT_TRUE(window_.Visible());
}

TEST_F(TrayModuleTest, ConfiguracoesWhileTheWorkerRunsOpensTheDialogOnlyWithTheWorkerAtItsGate) {
  const auto tray = MakeTray();
  // A stored alias with small letters selects nothing, so the dialog opens without a database.
  testing::WriteFileBytes(station_.SettingsFile(), "[Geral]\r\nAlias=vigilato_w15\r\nHostClone=CAIXA1\r\n");
  station_.Settings().LoadParams();
  station_.Settings().SetEditDialog(
      [this](TSettings& settings) { return EditParams(settings, station_.DM(), {}, station_.AliasFile()); });
  station_.Worker().SetActive(true);
  station_.Control().Model().Resume();
  bool worker_paused_while_open = false;
  bool dialog_seen = false;
  test::WhenWindowAppears([] { return test::VisibleThreadWindow(TFrmConfig::kWindowClass); },
                          [&](HWND dialog) {
                            dialog_seen = true;
                            worker_paused_while_open = station_.Worker().IsPaused();
                            PostMessageW(dialog, WM_CLOSE, 0, 0);
                          });
  SendMessageW(tray->Window(), WM_COMMAND, TDMThread::kMnuConfiguracoes, 0);
  ASSERT_TRUE(test::ServeUntil([&] { return dialog_seen && !station_.Control().Model().WorkPending(); }));
  EXPECT_TRUE(worker_paused_while_open);
  // The worker was running before, so it runs again.
  EXPECT_EQ(station_.Control().CurrentState(), WorkerControl::State::Running);
}

}  // namespace
}  // namespace vigilato
