// The tray module drawn by Windows: its menu, its hint and icon following the worker, the icon put up
// once a notification area exists and again when it is made anew, and its items opening the window
// and the configuration dialog with the worker held at its gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/tray_status.h"
#include "desktop/win32/config_dialog.h"
#include "desktop/win32/main_window.h"
#include "desktop/win32/tray_module.h"
#include "desktop/win32/win32_text.h"
#include "desktop/win32/win32_window.h"
#include "win32_station.h"

namespace vigilato::win32_shell {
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

  // A tray whose notification area exists and whose calls into it are recorded; it refuses as many
  // adds and version settings as the counters say.
  std::unique_ptr<TDMThread> MakeRecordedTray() {
    return std::make_unique<TDMThread>(
        window_, station_.Control(), station_.Settings(), station_.DM(), [] { return true; },
        [this](DWORD message, NOTIFYICONDATAW&) {
          told_.push_back(message);
          int& refusals = message == NIM_ADD ? adds_refused_ : versions_refused_;
          if ((message != NIM_ADD && message != NIM_SETVERSION) || refusals == 0) return true;
          --refusals;
          return false;
        });
  }
  // The settings' dialog is the program's; a stored alias with small letters selects nothing, so the
  // dialog opens without a database.
  void UseTheRealDialogWithoutADatabase() {
    testing::WriteFileBytes(station_.SettingsFile(), "[Geral]\r\nAlias=vigilato_w15\r\nHostClone=CAIXA1\r\n");
    station_.Settings().LoadParams();
    station_.Settings().SetEditDialog([this](TSettings& settings) {
      return EditParams(settings, station_.DM(), {}, station_.AliasFile());
    });
  }
  // A tray over a stand-in notification area that keeps the icons it holds, as Explorer does: an add of
  // an icon it holds fails as a duplicate, and the first `adds_timing_out_` adds put the icon up but
  // answer a failure (the shell was too slow to answer in time). It records the icons it was given.
  std::unique_ptr<TDMThread> MakeTrayOverKeepingArea() {
    return std::make_unique<TDMThread>(
        window_, station_.Control(), station_.Settings(), station_.DM(), [] { return true; },
        [this](DWORD message, NOTIFYICONDATAW& data) {
          told_.push_back(message);
          if (data.hIcon != nullptr && message != NIM_DELETE) icons_given_.push_back(data.hIcon);
          switch (message) {
            case NIM_ADD:
              if (icon_in_area_) return false;
              icon_in_area_ = true;
              if (adds_timing_out_ == 0) return true;
              --adds_timing_out_;
              return false;
            case NIM_DELETE: {
              const bool held = icon_in_area_;
              icon_in_area_ = false;
              return held;
            }
            default:
              return icon_in_area_;
          }
        });
  }
  int Told(DWORD message) const { return static_cast<int>(std::count(told_.begin(), told_.end(), message)); }

  test::Win32Station station_;
  TFrmPrincipal window_;
  bool area_appeared_ = false;
  std::vector<DWORD> told_;
  int adds_refused_ = 0;
  int versions_refused_ = 0;
  bool icon_in_area_ = false;
  int adds_timing_out_ = 0;
  std::vector<HICON> icons_given_;
};

// The width and height of an icon, in pixels.
SIZE IconSize(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return SIZE{0, 0};
  BITMAP bitmap{};
  GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
  const bool mask_only = info.hbmColor == nullptr;
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return SIZE{bitmap.bmWidth, mask_only ? bitmap.bmHeight / 2 : bitmap.bmHeight};
}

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

// At log-on Explorer may refuse the first adds while the area exists, and "TaskbarCreated" has passed:
// the module tries again every second until an add and its version setting have succeeded, at the first
// add and after the area was made anew.
TEST_F(TrayModuleTest, RefusedAddsAreTriedAgainUntilTheIconIsUp) {
  using Told = std::vector<DWORD>;
  adds_refused_ = 2;
  const auto tray = MakeRecordedTray();
  EXPECT_FALSE(tray->TrayIconShown());
  EXPECT_TRUE(tray->WatchingForArea());
  ASSERT_TRUE(test::ServeUntil([&tray] { return tray->TrayIconShown(); }, std::chrono::seconds(10)));
  EXPECT_FALSE(tray->WatchingForArea());
  // Each retry takes out first what the refused add may have put up.
  EXPECT_EQ(told_, (Told{NIM_ADD, NIM_DELETE, NIM_ADD, NIM_DELETE, NIM_ADD, NIM_SETVERSION}));

  // A version setting refused counts as a failed add: the icon is taken out and added anew.
  told_.clear();
  adds_refused_ = 1;
  versions_refused_ = 1;
  SendMessageW(tray->Window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_FALSE(tray->TrayIconShown());
  EXPECT_TRUE(tray->WatchingForArea());
  ASSERT_TRUE(test::ServeUntil([&tray] { return tray->TrayIconShown(); }, std::chrono::seconds(10)));
  EXPECT_EQ(told_, (Told{NIM_DELETE, NIM_ADD, NIM_DELETE, NIM_ADD, NIM_SETVERSION, NIM_DELETE, NIM_ADD,
                         NIM_SETVERSION}));
  EXPECT_EQ(tray->TimesIconAdded(), 2);
  EXPECT_FALSE(tray->WatchingForArea());
}

// At log-on a busy shell may put the icon up and still answer the add with a failure (it timed out):
// the retry takes it out first, so it is not refused as a duplicate for ever, and the icon gets its
// version (the menu), its updates and, at the end, its removal.
TEST_F(TrayModuleTest, AnAddThatTimedOutButPutTheIconUpIsTakenOutAndAddedAgain) {
  adds_timing_out_ = 1;
  auto tray = MakeTrayOverKeepingArea();
  EXPECT_FALSE(tray->TrayIconShown());
  ASSERT_TRUE(test::ServeUntil([&tray] { return tray->TrayIconShown(); }, std::chrono::seconds(10)))
      << "every retry failed as a duplicate";
  EXPECT_FALSE(tray->WatchingForArea());
  EXPECT_EQ(Told(NIM_SETVERSION), 1);
  tray.reset();
  EXPECT_FALSE(icon_in_area_) << "a ghost icon stayed in the area";
}

// The program ends before a retry: the icon a failed add may have put up is taken out all the same.
TEST_F(TrayModuleTest, AnIconWhoseAddWasNeverConfirmedIsTakenOutAtTheEnd) {
  adds_timing_out_ = 1;
  MakeTrayOverKeepingArea().reset();
  EXPECT_FALSE(icon_in_area_) << "a ghost icon stayed in the area";
}

// The icon has the small-icon size of the moment, loaded anew (not taken from a cache that keeps the
// first size loaded) when the scale changes and when the area is made anew.
TEST_F(TrayModuleTest, TheIconIsLoadedAtTheSmallIconSizeAndAgainOnAScalingChangeOrANewArea) {
  auto tray = MakeTrayOverKeepingArea();
  ASSERT_TRUE(tray->TrayIconShown());
  ASSERT_FALSE(icons_given_.empty());
  const SIZE size = IconSize(icons_given_.back());
  EXPECT_EQ(size.cx, GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(size.cy, GetSystemMetrics(SM_CYSMICON));

  told_.clear();
  const HICON before_scaling = icons_given_.back();
  test::SendScalingChange(tray->Window(), WindowDpi(tray->Window()) * 2);
  EXPECT_EQ(told_, (std::vector<DWORD>{NIM_MODIFY})) << "the area was not given the icon anew";
  EXPECT_NE(icons_given_.back(), before_scaling);

  told_.clear();
  const HICON before_new_area = icons_given_.back();
  SendMessageW(tray->Window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_EQ(told_, (std::vector<DWORD>{NIM_DELETE, NIM_ADD, NIM_SETVERSION}));
  EXPECT_NE(icons_given_.back(), before_new_area);
  EXPECT_NE(IconSize(icons_given_.back()).cx, 0) << "the icon given is no icon";
}

// Every change is a synchronous call into Explorer: an unchanged hint and icon are not sent again.
TEST_F(TrayModuleTest, TheAreaIsToldOnlyWhatChanged) {
  const auto tray = MakeRecordedTray();
  ASSERT_TRUE(tray->TrayIconShown());
  WorkerStatusSnapshot status;
  tray->SetStatusSource([&status] { return status; });
  EXPECT_EQ(Told(NIM_MODIFY), 1) << "the hint gained the worker's state";
  for (int second = 0; second < 3; ++second) tray->RefreshStatus();
  EXPECT_EQ(Told(NIM_MODIFY), 1);
  // The worker runs: the hint's second line and the icon's badge change, in one call.
  station_.Worker().SetActive(true);
  station_.Control().Model().Resume();
  tray->RefreshStatus();
  tray->RefreshStatus();
  EXPECT_EQ(Told(NIM_MODIFY), 2);
}

TEST(TrayMenuFlags, TheMenuOpensTowardsTheSystemsDropAlignment) {
  EXPECT_EQ(TDMThread::MenuFlags(0), static_cast<UINT>(TPM_RIGHTBUTTON | TPM_LEFTALIGN));
  EXPECT_EQ(TDMThread::MenuFlags(1), static_cast<UINT>(TPM_RIGHTBUTTON | TPM_RIGHTALIGN));
  EXPECT_EQ(TDMThread::MenuFlags(1) & TPM_RECURSE, 0u) << "the raw metric is no flag";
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
  UseTheRealDialogWithoutADatabase();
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

// The configuration dialog is owned by the main window and opens centred on it, and showing the main
// window while the dialog is open ("Exibir Monitor") brings the dialog forward, not the blocked window.
TEST_F(TrayModuleTest, TheDialogIsOwnedByTheMainWindowCentredOnItAndComesForwardOverIt) {
  const auto tray = MakeTray();
  UseTheRealDialogWithoutADatabase();
  window_.Show();
  SetWindowPos(window_.Window(), nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  HWND owner = nullptr;
  RECT dialog_at{};
  HWND active_after_show = nullptr;
  HWND active_after_activation = nullptr;
  HWND shown_dialog = nullptr;
  bool dialog_seen = false;
  test::WhenWindowAppears([] { return test::VisibleThreadWindow(TFrmConfig::kWindowClass); },
                          [&](HWND dialog) {
                            dialog_seen = true;
                            shown_dialog = dialog;
                            owner = GetWindow(dialog, GW_OWNER);
                            GetWindowRect(dialog, &dialog_at);
                            tray->mnuExibirMonitorClick();
                            active_after_show = GetActiveWindow();
                            // Activated another way (its taskbar button, Alt+Tab), the blocked window
                            // hands the activation on to its dialog too.
                            SetForegroundWindow(window_.Window());
                            active_after_activation = GetActiveWindow();
                            PostMessageW(dialog, WM_CLOSE, 0, 0);
                          });
  SendMessageW(tray->Window(), WM_COMMAND, TDMThread::kMnuConfiguracoes, 0);
  ASSERT_TRUE(test::ServeUntil([&] { return dialog_seen && !station_.Control().Model().WorkPending(); }));
  EXPECT_EQ(owner, window_.Window());
  RECT window_at{};
  GetWindowRect(window_.Window(), &window_at);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window_.Window(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  // Centred across; up and down as far as the screen lets it (the dialog is taller than the window).
  EXPECT_LE(std::abs((dialog_at.left + dialog_at.right) - (window_at.left + window_at.right)), 2);
  const int centred_top = std::max(
      static_cast<int>(monitor.rcWork.top),
      static_cast<int>((window_at.top + window_at.bottom) / 2 - (dialog_at.bottom - dialog_at.top) / 2));
  EXPECT_LE(std::abs(dialog_at.top - centred_top), 1);
  EXPECT_EQ(active_after_show, shown_dialog) << "the blocked window came forward over its dialog";
  EXPECT_EQ(active_after_activation, shown_dialog) << "the blocked window kept the activation";
}

}  // namespace
}  // namespace vigilato::win32_shell
