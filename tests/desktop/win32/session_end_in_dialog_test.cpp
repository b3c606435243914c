// The end of the session and a close request that arrive while a dialog's loop runs further down the
// main thread's stack: the first-start configuration dialog, the configuration dialog of the tray's
// command, the start-up's message about a missing alias, and the worker's own message and message box
// while the worker waits for them. The end happens before the handler returns (worker ended, database
// closed, log line written), nothing the stack below still holds is released before the loops have
// unwound, nothing of the model is used afterwards (no line reaches the monitor log after the end), and
// the program ends in order.
#include <gtest/gtest.h>

#include "app/worker_connection.h"
#include "desktop/win32/config_dialog.h"
#include "desktop/win32/main_window.h"
#include "desktop/win32/message_dialog.h"
#include "desktop/win32/tray_module.h"
#include "desktop/win32/win32_desktop_program.h"
#include "desktop/win32/win32_user_notifier.h"
#include "log/daily_log.h"
#include "win32_station.h"

namespace vigilato::win32_shell {
namespace {

enum class EndMessage { kSessionEnd, kCloseRequest };
enum class OpenDialog {
  kFirstStartConfig,
  kConfigFromTray,
  kStartupMessage,
  kWorkerMessage,
  kWorkerMessageBox
};

struct EndCase {
  OpenDialog dialog;
  EndMessage end;
  const char* name;
};

// What the test saw at the moment the handler of the end returned, still inside the dialog's loop.
struct AtTheEnd {
  bool ended = false;
  bool instances_held = false;
  bool database_connected = true;
  bool worker_ended = false;
  std::string monitor_log;
};

std::string MonitorLog() {
  const std::filesystem::path file = DailyLogPath(kMonitorLogStem, std::chrono::system_clock::now());
  return std::filesystem::exists(file) ? testing::ReadFileBytes(file) : std::string();
}

HWND MessageDialog() { return test::VisibleThreadWindow(TFrmCaixaDialogo::kWindowClass); }
HWND SystemMessageBox() { return test::VisibleThreadWindow(L"#32770"); }
HWND MainWindow() { return test::VisibleThreadWindow(TFrmPrincipal::kWindowClass); }
HWND ConfigDialog() { return test::VisibleThreadWindow(TFrmConfig::kWindowClass); }

void PressEnter(HWND dialog) { SendMessageW(dialog, WM_KEYDOWN, VK_RETURN, 0); }
void PressOk(HWND box) { PostMessageW(box, WM_COMMAND, IDOK, 0); }

class SessionEndInDialogTest : public ::testing::TestWithParam<EndCase> {
 protected:
  SessionEndInDialogTest() { previous_notifier_ = InstallUserNotifier(&notifier_); }
  ~SessionEndInDialogTest() override { InstallUserNotifier(previous_notifier_); }

  DesktopProgramOptions Options() {
    DesktopProgramOptions options;
    options.settings_file = station_.SettingsFile();
    options.alias_file = station_.AliasFile();
    // The real dialog, shown without the database's host list, which needs a station.
    options.edit_params = [this](TSettings&, TDM& dm, TThreadMonitoraPreco* worker) {
      TFrmConfig dialog(dm, station_.AliasFile(), WorkingHostSetterFor(worker), std::chrono::milliseconds(0));
      return dialog.ShowModal();
    };
    options.show_startup_error = [this](const std::string& text) { startup_errors_.push_back(text); };
    return options;
  }

  void NameAMissingAlias() {
    testing::WriteFileBytes(station_.SettingsFile(),
                            "[Geral]\r\nAlias=FALTA\r\nHostClone=CAIXA1\r\nTipoEnvio=Combustivel\r\n");
  }

  // Ends the session (or asks the program to close) from inside the loop of the dialog just found.
  void EndHere(DesktopProgram& program) {
    const bool session_end = GetParam().end == EndMessage::kSessionEnd;
    SendMessageW(program.SessionWindow(), session_end ? WM_ENDSESSION : WM_CLOSE, TRUE, ENDSESSION_LOGOFF);
    at_the_end_.ended = true;
    at_the_end_.instances_held = program.DM() != nullptr;
    at_the_end_.database_connected = program.DM() != nullptr && program.DM()->Connected();
    at_the_end_.worker_ended =
        program.ThreadMonitoraPreco() == nullptr || program.ThreadMonitoraPreco()->Finished();
    at_the_end_.monitor_log = MonitorLog();
  }

  void EndWhenShown(DesktopProgram& program, HWND (*find)()) {
    test::WhenWindowAppears(find, [this, &program](HWND) { EndHere(program); });
  }

  // Past start-up's message and message box about the missing alias, the window is shown with the
  // worker paused; its Start button lets the worker run into the missing alias itself.
  void LetTheWorkerMeetTheMissingAlias(std::function<void()> then) {
    test::WhenWindowAppears(MessageDialog, [this, then = std::move(then)](HWND dialog) {
      PressEnter(dialog);
      test::WhenWindowAppears(SystemMessageBox, [this, then](HWND box) {
        PressOk(box);
        test::WhenWindowAppears(MainWindow, [then](HWND window) {
          then();
          SendMessageW(window, WM_COMMAND, MAKEWPARAM(TFrmPrincipal::kBtnIniciarParar, BN_CLICKED), 0);
        });
      });
    });
  }

  void ArrangeTheDialog(DesktopProgram& program) {
    switch (GetParam().dialog) {
      case OpenDialog::kFirstStartConfig:
        std::filesystem::remove(station_.SettingsFile());
        EndWhenShown(program, ConfigDialog);
        break;
      case OpenDialog::kConfigFromTray:
        test::WhenWindowAppears(MainWindow, [this, &program](HWND) {
          EndWhenShown(program, ConfigDialog);
          program.DMThread()->mnuConfiguracoesClick();
        });
        break;
      case OpenDialog::kStartupMessage:
        NameAMissingAlias();
        EndWhenShown(program, MessageDialog);
        break;
      case OpenDialog::kWorkerMessage:
        NameAMissingAlias();
        LetTheWorkerMeetTheMissingAlias([this, &program] { EndWhenShown(program, MessageDialog); });
        break;
      case OpenDialog::kWorkerMessageBox:
        NameAMissingAlias();
        LetTheWorkerMeetTheMissingAlias([this, &program] {
          test::WhenWindowAppears(MessageDialog, [this, &program](HWND dialog) {
            EndWhenShown(program, SystemMessageBox);
            PressEnter(dialog);
          });
        });
        break;
    }
  }

  test::Win32Station station_;
  Win32UserNotifier notifier_;
  UserNotifier* previous_notifier_ = nullptr;
  std::vector<std::string> startup_errors_;
  AtTheEnd at_the_end_;
};

TEST_P(SessionEndInDialogTest, EndsInOrderWithoutReleasingWhatTheDialogsCallersHold) {
  DesktopProgram program(Options());
  ArrangeTheDialog(program);
  EXPECT_EQ(program.Run(), 0);

  ASSERT_TRUE(at_the_end_.ended) << "the dialog never showed";
  EXPECT_TRUE(startup_errors_.empty());
  EXPECT_TRUE(at_the_end_.instances_held) << "released while the dialog's callers still held them";
  EXPECT_FALSE(at_the_end_.database_connected);
  EXPECT_TRUE(at_the_end_.worker_ended);
  if (GetParam().end == EndMessage::kSessionEnd) {
    const std::string last_line = "Fim da sess\xe3o do Windows: monitor encerrado";
    const std::size_t at = at_the_end_.monitor_log.rfind(last_line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(at_the_end_.monitor_log.find('\n', at), at_the_end_.monitor_log.size() - 1)
        << "the end's line is the last";
  }
  // Once the loops unwound, nothing used the model: the database stayed closed and nothing was logged.
  EXPECT_EQ(MonitorLog(), at_the_end_.monitor_log);
  EXPECT_EQ(program.DM(), nullptr);
  EXPECT_EQ(program.FrmPrincipal(), nullptr);
  EXPECT_EQ(program.DMThread(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    EachDialog, SessionEndInDialogTest,
    ::testing::Values(
        EndCase{OpenDialog::kFirstStartConfig, EndMessage::kSessionEnd, "FirstStartConfigSessionEnd"},
        EndCase{OpenDialog::kFirstStartConfig, EndMessage::kCloseRequest, "FirstStartConfigClose"},
        EndCase{OpenDialog::kConfigFromTray, EndMessage::kSessionEnd, "TrayConfigSessionEnd"},
        EndCase{OpenDialog::kConfigFromTray, EndMessage::kCloseRequest, "TrayConfigClose"},
        EndCase{OpenDialog::kStartupMessage, EndMessage::kSessionEnd, "StartupMessageSessionEnd"},
        EndCase{OpenDialog::kStartupMessage, EndMessage::kCloseRequest, "StartupMessageClose"},
        EndCase{OpenDialog::kWorkerMessage, EndMessage::kSessionEnd, "WorkerMessageSessionEnd"},
        EndCase{OpenDialog::kWorkerMessage, EndMessage::kCloseRequest, "WorkerMessageClose"},
        EndCase{OpenDialog::kWorkerMessageBox, EndMessage::kSessionEnd, "WorkerBoxSessionEnd"},
        EndCase{OpenDialog::kWorkerMessageBox, EndMessage::kCloseRequest, "WorkerBoxClose"}),
    [](const ::testing::TestParamInfo<EndCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vigilato::win32_shell
