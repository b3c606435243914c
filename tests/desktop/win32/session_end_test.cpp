// The whole Windows desktop program in this process, with no Firebird client: it starts with the tray
// up and the window showing the database disconnected, never holds the session's end up, and ends in
// order when the session ends.
#include <gtest/gtest.h>

#include "desktop/win32/main_window.h"
#include "desktop/win32/tray_module.h"
#include "desktop/win32/win32_desktop_program.h"
#include "desktop/win32/win32_window.h"
#include "log/daily_log.h"
#include "monitor/thread_monitora_preco.h"
#include "win32_station.h"

namespace vigilato::win32_shell {
namespace {

// The program over the station's settings and alias files.
DesktopProgramOptions StationOptions(const test::Win32Station& station) {
  DesktopProgramOptions options;
  options.settings_file = station.SettingsFile();
  options.alias_file = station.AliasFile();
  return options;
}

TEST(SessionEndTest, StartsWithoutADatabaseAndEndsInOrderWhenTheSessionEnds) {
  test::Win32Station station;  // the folder, the files and the notifier; its own instances stay unused
  std::vector<std::string> startup_errors;
  DesktopProgramOptions options = StationOptions(station);
  options.show_startup_error = [&startup_errors](const std::string& text) { startup_errors.push_back(text); };
  DesktopProgram program(std::move(options));
  ASSERT_TRUE(program.Start());
  EXPECT_TRUE(startup_errors.empty());
  ASSERT_NE(program.DMThread(), nullptr);
  // The database did not answer: the window says so and the worker keeps trying.
  ASSERT_TRUE(program.FrmPrincipal()->Visible());
  EXPECT_EQ(WindowTextUtf8(program.FrmPrincipal()->ControlWindow(TFrmPrincipal::kLbStatus)),
            "Banco de dados Disconectado");
  EXPECT_EQ(WindowTextUtf8(program.FrmPrincipal()->ControlWindow(TFrmPrincipal::kBtnIniciarParar)), "Parar");
  TThreadMonitoraPreco* worker = program.ThreadMonitoraPreco();
  EXPECT_FALSE(worker->IsPaused());

  EXPECT_EQ(SendMessageW(program.SessionWindow(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  EXPECT_NE(program.DM(), nullptr) << "asking alone ends nothing";
  SendMessageW(program.SessionWindow(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  // The process may be ended from here on: the worker and the database have ended, and it is told.
  EXPECT_TRUE(worker->Finished());
  ASSERT_NE(program.DM(), nullptr);
  EXPECT_FALSE(program.DM()->Connected());
  EXPECT_NE(testing::ReadFileBytes(DailyLogPath(kMonitorLogStem, std::chrono::system_clock::now()))
                .find("Fim da sess\xe3o do Windows: monitor encerrado"),
            std::string::npos);
  MSG quit{};
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  // The thread's loop has ended: the rest goes.
  program.Shutdown();
  EXPECT_EQ(program.DM(), nullptr);
  EXPECT_EQ(program.FrmPrincipal(), nullptr);
  EXPECT_EQ(program.DMThread(), nullptr);
}

// The program's own loop gives the shown window the keyboard of a dialog: Tab goes from the first
// button that takes the keys (Start/Stop, the worker running) to the next (the log folder's).
TEST(SessionEndTest, TheProgramsLoopMovesTheFocusWithTab) {
  test::Win32Station station;
  DesktopProgram program(StationOptions(station));
  // The controls' identities, read while the window still exists.
  int focus_at_start = 0;
  int focus_after_tab = 0;
  test::WhenWindowAppears([] { return test::VisibleThreadWindow(TFrmPrincipal::kWindowClass); },
                          [&](HWND window) {
                            focus_at_start = GetDlgCtrlID(GetFocus());
                            PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
                            test::WhenWindowAppears([window] { return window; },
                                                    [&](HWND) {
                                                      focus_after_tab = GetDlgCtrlID(GetFocus());
                                                      SendMessageW(program.SessionWindow(), WM_CLOSE, 0, 0);
                                                    });
                          });
  EXPECT_EQ(program.Run(), 0);
  EXPECT_EQ(focus_at_start, TFrmPrincipal::kBtnIniciarParar);
  EXPECT_EQ(focus_after_tab, TFrmPrincipal::kBtnAbrirPasta);
}

TEST(SessionEndTest, ASessionEndThatIsCalledOffEndsNothing) {
  test::Win32Station station;
  DesktopProgram program(StationOptions(station));
  ASSERT_TRUE(program.Start());
  SendMessageW(program.SessionWindow(), WM_ENDSESSION, FALSE, 0);
  EXPECT_NE(program.DM(), nullptr);
  EXPECT_NE(program.FrmPrincipal(), nullptr);
  EXPECT_FALSE(program.ThreadMonitoraPreco()->Finished());
}

}  // namespace
}  // namespace vigilato::win32_shell
