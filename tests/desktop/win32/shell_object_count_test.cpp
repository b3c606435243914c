// The shell's tally of its own GDI and USER objects: while a view is up its objects show in the tally
// (as many windows as the system really has for it), and once it is gone every kind is back where it
// was: the configuration dialog and the message dialog opened and closed, the main window shown,
// refreshed, hidden and closed, a scaling change of each view. A timer started twice is one and ends
// with its window; the tray's icons, loaded at every change of state, are a few for the whole run; the
// tally is read under its shared name, as another program reads it.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "desktop/win32/config_dialog.h"
#include "desktop/win32/main_window.h"
#include "desktop/win32/message_dialog.h"
#include "desktop/win32/shell_object_count.h"
#include "desktop/win32/tray_module.h"
#include "desktop/win32/win32_resources.h"
#include "desktop/win32/win32_window.h"
#include "win32_station.h"

namespace vigilato::win32_shell {
namespace {

struct Kind {
  ShellObject kind;
  const char* name;
};

constexpr Kind kEveryKind[] = {{ShellObject::kFont, "fonts"},     {ShellObject::kBrush, "brushes"},
                               {ShellObject::kBitmap, "bitmaps"}, {ShellObject::kDeviceContext, "DCs"},
                               {ShellObject::kWindow, "windows"}, {ShellObject::kMenu, "menus"},
                               {ShellObject::kIcon, "icons"},     {ShellObject::kTimer, "timers"}};

void ExpectSameLive(const ShellObjectTally& before, const ShellObjectTally& after) {
  for (const Kind& kind : kEveryKind) EXPECT_EQ(after.Live(kind.kind), before.Live(kind.kind)) << kind.name;
}

std::int64_t Made(const ShellObjectTally& tally, ShellObject kind) {
  return tally.made[static_cast<std::size_t>(kind)];
}

// Windows the system makes for itself are not the shell's: the input-method window of a thread with
// windows, and the list of each drop-down box.
BOOL CALLBACK CountWindow(HWND window, LPARAM count) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  const bool systems = lstrcmpiW(name, L"IME") == 0 || lstrcmpiW(name, L"MSCTFIME UI") == 0 ||
                       lstrcmpiW(name, L"ComboLBox") == 0;
  if (!systems) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

BOOL CALLBACK CountWindowAndChildren(HWND window, LPARAM count) {
  CountWindow(window, count);
  EnumChildWindows(window, CountWindow, count);
  return TRUE;
}

// The windows the system has for this thread: the top-level ones, shown or not, and all their children.
int ThreadWindows() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountWindowAndChildren, reinterpret_cast<LPARAM>(&count));
  return count;
}

// The tally, and the windows the system has, at one moment.
struct Sample {
  ShellObjectTally tally = ThisProcessShellObjects();
  int windows = ThreadWindows();
};

// Draws `window` and its children now, so that the pictures they show are made.
void PaintNow(HWND window) { RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

// While the view is up it holds objects of the kinds given, and as many windows as the system shows;
// afterwards every kind is back where it was.
void ExpectGivenBack(const Sample& before, const Sample& open, const Sample& after,
                     std::initializer_list<ShellObject> held) {
  for (const ShellObject kind : held) EXPECT_GT(open.tally.Live(kind), before.tally.Live(kind));
  EXPECT_EQ(open.tally.Live(ShellObject::kWindow) - before.tally.Live(ShellObject::kWindow),
            open.windows - before.windows);
  ExpectSameLive(before.tally, after.tally);
  EXPECT_EQ(after.windows, before.windows);
}

TEST(ShellObjectCount, TheConfigurationDialogGivesBackEverythingItMadeOnceClosed) {
  test::Win32Station station;
  // A stored alias with small letters selects nothing, so the dialog opens without a database.
  testing::WriteFileBytes(station.SettingsFile(), "[Geral]\r\nAlias=vigilato_w15\r\nHostClone=CAIXA1\r\n");
  station.Settings().LoadParams();
  const Sample before;
  Sample open;
  test::WhenWindowAppears([] { return test::VisibleThreadWindow(TFrmConfig::kWindowClass); },
                          [&open](HWND dialog) {
                            PaintNow(dialog);
                            open = Sample();
                            PostMessageW(dialog, WM_CLOSE, 0, 0);
                          });
  EXPECT_FALSE(EditParams(station.Settings(), station.DM(), {}, station.AliasFile()));
  const Sample after;
  ExpectGivenBack(before, open, after,
                  {ShellObject::kFont, ShellObject::kBrush, ShellObject::kBitmap, ShellObject::kWindow});
  EXPECT_EQ(open.tally.Live(ShellObject::kFont), before.tally.Live(ShellObject::kFont) + 2);
}

// Shows an error as the program does (ExibeMensagemErro) and takes a sample while it is up.
Sample SampleWhileAnErrorIsShown() {
  Sample open;
  test::WhenWindowAppears([] { return test::VisibleThreadWindow(TFrmCaixaDialogo::kWindowClass); },
                          [&open](HWND dialog) {
                            PaintNow(dialog);
                            open = Sample();
                            SendMessageW(dialog, WM_KEYDOWN, VK_RETURN, 0);
                          });
  ExibeMensagemErro("Erro MonitorarPrecos: a conexão caiu");
  return open;
}

TEST(ShellObjectCount, TheMessageDialogGivesBackEverythingItMadeOnceClosed) {
  test::Win32Station station;
  // The dialogs' background brush is made with the first one and kept for the life of the process.
  SampleWhileAnErrorIsShown();
  for (int round = 0; round < 2; ++round) {
    const Sample before;
    const Sample open = SampleWhileAnErrorIsShown();
    const Sample after;
    ExpectGivenBack(before, open, after,
                    {ShellObject::kFont, ShellObject::kBitmap, ShellObject::kWindow, ShellObject::kTimer});
  }
}

class MainWindowObjects : public ::testing::Test {
 protected:
  MainWindowObjects() {
    // The window's icon is one the system shares: made with the first window and kept for the life of
    // the process.
    CountSharedIcon(LoadIconW(ProgramInstance(), MAKEINTRESOURCEW(IDI_VIGILATO)));
  }
  std::unique_ptr<TFrmPrincipal> MakeWindow() {
    return std::make_unique<TFrmPrincipal>(
        station_.Control(), station_.DM(), station_.Settings(), [this] { return status_; },
        [](const std::filesystem::path&) {});
  }

  test::Win32Station station_;
  WorkerStatusSnapshot status_;
};

TEST_F(MainWindowObjects, ShownRefreshedAndHiddenAgainAndAgainItKeepsNothingMoreAndGivesAllBackWhenClosed) {
  status_.last_error = "Erro MonitorarPrecos: algo";
  status_.last_error_time = std::chrono::system_clock::now();
  const Sample before;
  auto window = MakeWindow();
  window->Show();
  // Refreshed for more than a second: the status rows are made and the timer has run.
  test::ServeUntil([] { return false; }, std::chrono::milliseconds(1500));
  const Sample first;
  for (int round = 0; round < 3; ++round) {
    window->Hide();
    window->Show();
    test::ServeUntil([] { return false; }, std::chrono::milliseconds(1100));
  }
  PaintNow(window->Window());
  const Sample later;
  ExpectSameLive(first.tally, later.tally);
  EXPECT_GT(Made(later.tally, ShellObject::kDeviceContext), Made(first.tally, ShellObject::kDeviceContext));
  EXPECT_EQ(later.windows, first.windows);
  window.reset();
  ExpectGivenBack(before, first, Sample(), {ShellObject::kFont, ShellObject::kWindow, ShellObject::kTimer});
}

TEST_F(MainWindowObjects, ItsTimerRunsOnceHowEverOftenItIsShownAndEndsWhenHiddenOrWithTheWindow) {
  const std::int64_t none = ThisProcessShellObjects().Live(ShellObject::kTimer);
  auto window = MakeWindow();
  window->Show();
  window->Show();
  EXPECT_EQ(ThisProcessShellObjects().Live(ShellObject::kTimer), none + 1);
  window->Hide();
  EXPECT_EQ(ThisProcessShellObjects().Live(ShellObject::kTimer), none);
  window->Show();
  EXPECT_EQ(ThisProcessShellObjects().Live(ShellObject::kTimer), none + 1);
  // Closed while shown: the system ends the timer with the window.
  window.reset();
  EXPECT_EQ(ThisProcessShellObjects().Live(ShellObject::kTimer), none);
}

TEST_F(MainWindowObjects, TheTraysIconsAreAFewForTheWholeRunHowEverOftenItsStateChanges) {
  auto window = MakeWindow();
  TDMThread tray(
      *window, station_.Control(), station_.Settings(), station_.DM(), [] { return true; },
      [](DWORD, NOTIFYICONDATAW&) { return true; });
  WorkerStatusSnapshot status;
  tray.SetStatusSource([&status] { return status; });
  station_.Worker().SetActive(true);
  station_.Control().Model().Resume();
  const auto run_through_the_states = [&] {
    for (const int failed_cycles : {kFailedCyclesForFailureIcon, 0}) {
      status.consecutive_failed_cycles = failed_cycles;
      tray.RefreshStatus();
    }
  };
  run_through_the_states();
  const std::int64_t icons = ThisProcessShellObjects().Live(ShellObject::kIcon);
  for (int round = 0; round < 5; ++round) run_through_the_states();
  EXPECT_EQ(tray.IconState(), TrayIconState::Running);
  EXPECT_EQ(ThisProcessShellObjects().Live(ShellObject::kIcon), icons);
}

struct ScaledView {
  const char* name;
  int fonts;  // the fonts it makes anew at each change
  std::function<std::shared_ptr<void>(test::Win32Station&, HWND&)> make;
};

const ScaledView kScaledViews[] = {
    {"main window", 1,
     [](test::Win32Station& station, HWND& window) {
       auto view = std::make_shared<TFrmPrincipal>(station.Control(), station.DM(), station.Settings(),
                                                   [] { return WorkerStatusSnapshot{}; });
       view->Show();
       window = view->Window();
       return std::shared_ptr<void>(view);
     }},
    {"configuration dialog", 2,
     [](test::Win32Station& station, HWND& window) {
       auto view = std::make_shared<TFrmConfig>(station.DM(), station.AliasFile(), WorkingHostSetter{});
       window = view->Window();
       return std::shared_ptr<void>(view);
     }},
    {"message dialog", 2,
     [](test::Win32Station&, HWND& window) {
       auto view = std::make_shared<TFrmCaixaDialogo>();
       view->PreparaMessageERRO("Erro");
       window = view->Window();
       return std::shared_ptr<void>(view);
     }},
};

TEST(ShellObjectCount, AScalingChangeOfEachViewMakesItsFontsAnewAndReleasesTheOldOnes) {
  test::Win32Station station;
  for (const ScaledView& view : kScaledViews) {
    SCOPED_TRACE(view.name);
    HWND window = nullptr;
    const std::shared_ptr<void> shown = view.make(station, window);
    PaintNow(window);
    const Sample before;
    const int dpi = WindowDpi(window);
    for (const int changed : {dpi * 3 / 2, dpi * 2, dpi}) {
      test::SendScalingChange(window, changed);
      PaintNow(window);
    }
    test::ServeUntil([] { return false; }, std::chrono::milliseconds(200));
    const Sample after;
    EXPECT_EQ(Made(after.tally, ShellObject::kFont) - Made(before.tally, ShellObject::kFont), 3 * view.fonts);
    ExpectSameLive(before.tally, after.tally);
    EXPECT_EQ(after.windows, before.windows);
  }
}

TEST(ShellObjectCount, AnotherProgramReadsTheTallyUnderItsSharedName) {
  test::Win32Station station;
  const TFrmConfig dialog(station.DM(), station.AliasFile(), WorkingHostSetter{});
  const ShellObjectTally own = ThisProcessShellObjects();
  const std::optional<ShellObjectTally> read = ShellObjectsOf(GetCurrentProcessId());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->made, own.made);
  EXPECT_EQ(read->released, own.released);
  EXPECT_GT(read->LiveGdi(), 0);
  EXPECT_GT(read->LiveUser(), 0);
}

}  // namespace
}  // namespace vigilato::win32_shell
