// The whole Windows desktop program in this process, with no Firebird client: it starts with the tray
// up and the window showing the database disconnected, never holds the session's end up, and ends in
// order when the session ends.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "app/worker_connection.h"
#include "desktop/win32/config_dialog.h"
#include "desktop/win32/main_window.h"
#include "desktop/win32/tray_module.h"
#include "desktop/win32/win32_desktop_program.h"
#include "desktop/win32/win32_window.h"
#include "desktop/win32/win32_worker_control.h"
#include "log/daily_log.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/cp1252.h"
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

// An update that closes the program through Restart Manager (ENDSESSION_CLOSEAPP) ends it in order
// too, and the log says that it was an update, not the end of the Windows session.
TEST(SessionEndTest, AnUpdateClosingTheProgramIsLoggedAsSuch) {
  test::Win32Station station;
  DesktopProgram program(StationOptions(station));
  ASSERT_TRUE(program.Start());
  SendMessageW(program.SessionWindow(), WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
  EXPECT_TRUE(program.ThreadMonitoraPreco()->Finished());
  const std::string log =
      testing::ReadFileBytes(DailyLogPath(kMonitorLogStem, std::chrono::system_clock::now()));
  EXPECT_NE(log.find(Utf8ToCp1252(DesktopProgram::kClosedForUpdateLogLine)), std::string::npos);
  EXPECT_EQ(log.find(Utf8ToCp1252(DesktopProgram::kSessionEndedLogLine)), std::string::npos);
  program.Shutdown();
}

// The settings command waits for the worker's gate when the session ends: stopping the worker lets it
// through, but no dialog opens any more (nothing would end it, and the end of the session would wait
// for a person), and the program ends in order.
TEST(SessionEndTest, NoDialogOpensOnceTheSessionEnds) {
  test::Win32Station station;
  bool dialog_opened = false;
  DesktopProgramOptions options = StationOptions(station);
  options.edit_params = [&station](TSettings&, TDM& dm, TThreadMonitoraPreco* worker) {
    TFrmConfig dialog(dm, station.AliasFile(), WorkingHostSetterFor(worker), std::chrono::milliseconds(0));
    return dialog.ShowModal();
  };
  DesktopProgram program(std::move(options));
  ASSERT_TRUE(program.Start());
  // A dialog that opens anyway is closed, so that the test ends, and counted.
  test::WhenWindowAppears([] { return test::VisibleThreadWindow(TFrmConfig::kWindowClass); },
                          [&dialog_opened](HWND dialog) {
                            dialog_opened = true;
                            PostMessageW(dialog, WM_CLOSE, 0, 0);
                          });
  // The worker is held in a step while the command is made, so the command waits for its gate; then the
  // worker reaches the gate, and its report waits in the queue (nothing is served meanwhile) when the
  // session ends, as when the end comes right after the command.
  TThreadMonitoraPreco* worker = program.ThreadMonitoraPreco();
  std::atomic<bool> hold{true};
  std::atomic<bool> in_step{false};
  worker->SetStepObserver([&](TThreadMonitoraPreco::Step) {
    if (!hold) return;
    in_step = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    hold = false;
  });
  const auto wait_for = [](const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < limit) Sleep(10);
    return done();
  };
  ASSERT_TRUE(wait_for([&] { return in_step.load(); }));
  program.DMThread()->mnuConfiguracoesClick();
  ASSERT_TRUE(program.WorkerControl()->Model().WorkPending());
  ASSERT_TRUE(wait_for([&] { return worker->IsPaused(); }));
  SendMessageW(program.SessionWindow(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_FALSE(dialog_opened) << "a dialog opened while the session ended";
  EXPECT_TRUE(worker->Finished());
  // The thread's own loop runs what is still queued, down to the quit message.
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchThreadMessage(message);
  EXPECT_FALSE(dialog_opened) << "a dialog opened after the session ended";
  program.Shutdown();
  EXPECT_EQ(program.DM(), nullptr);
}

// A quit message that waits when the calls' window goes is no call: the calls still queued run, and
// the quit stays for the loop that comes next.
TEST(MainThreadCallsTest, AQuitMessageWaitingAtTheEndIsNoCallAndStaysForTheNextLoop) {
  bool ran = false;
  {
    MainThreadCalls calls;
    PostToMainThread([&ran] { ran = true; });
    PostQuitMessage(3);
  }
  EXPECT_TRUE(ran);
  MSG quit{};
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 3u);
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
