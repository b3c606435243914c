// The Win32 desktop program: the start-up and shutdown of the application model
// (app/desktop_session.h) with the Windows views: the main window FrmPrincipal, the tray module
// DMThread, the configuration dialog and the error box; the thread's message loop then serves the
// program until the session ends. The end of the session is never held up (WM_QUERYENDSESSION), and
// when it goes ahead the program ends in order before the handler returns (WM_ENDSESSION; the process
// may be ended at any moment after): the worker stopped with its step cut short, the database closed.
// The end of the session and a close request may arrive inside a dialog's loop: the dialogs are ended,
// and the views and instances the code below on the stack still uses are released only once the loops
// have unwound and the thread's own loop has ended. Where the Windows service runs the worker, the window
// and the tray are its view and control (app/service_view.h).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "app/desktop_program_options.h"
#include "app/desktop_session.h"

namespace vigilato {

class TDM;
class TSettings;
class TThreadMonitoraPreco;

}  // namespace vigilato

namespace vigilato::win32_shell {

class TDMThread;
class TFrmPrincipal;
class Win32WorkerControl;

class DesktopProgram : private DesktopShell {
 public:
  // Written to the monitor log once the program has ended in order at the end of the session, so that
  // the operator can tell that end from a crash.
  static constexpr const char* kSessionEndedLogLine = "Fim da sess\u00e3o do Windows: monitor encerrado";
  // Written instead when Windows closes the program for an update (Restart Manager, ENDSESSION_CLOSEAPP):
  // the session goes on.
  static constexpr const char* kClosedForUpdateLogLine =
      "Programa fechado pelo Windows para uma atualiza\u00e7\u00e3o: monitor encerrado";
  // What Windows shows for the program while it ends with the session.
  static constexpr const char* kEndingReason = "Encerrando o monitor de pre\u00e7os";
  static constexpr const wchar_t* kSessionWindowClass = L"VigilatoSession";

  // The monitor log's line for a WM_ENDSESSION with these flags (its lparam).
  static const char* EndSessionLogLine(LPARAM end_session_flags);

  explicit DesktopProgram(DesktopProgramOptions options);
  ~DesktopProgram() override;
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;

  // Runs start-up. False when an error ended it; the error has been shown then. True also when the
  // session ended during start-up.
  bool Start();
  // Start-up, then the thread's message loop until the session ends or the program is asked to close,
  // then Shutdown; the exit code: 0 after an orderly end, 1 when start-up failed.
  int Run();
  // Takes the views down, stops the worker at its gate and waits for it, then releases DM. Runs once.
  void Shutdown();

  TDM* DM() const { return session_.DM(); }
  TSettings* Settings() const { return session_.Settings(); }
  TThreadMonitoraPreco* ThreadMonitoraPreco() const { return session_.Worker(); }
  Win32WorkerControl* WorkerControl() const { return worker_control_.get(); }
  TFrmPrincipal* FrmPrincipal() const { return frm_principal_.get(); }
  TDMThread* DMThread() const { return dm_thread_.get(); }
  // The hidden window that hears the end of the session.
  HWND SessionWindow() const { return session_window_; }

  void Attach(HWND window) { session_window_ = window; }
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  vigilato::WorkerControl& MakeMainWindow(TDM& dm, TSettings& settings,
                                          TThreadMonitoraPreco& worker) override;
  void PutTrayUp() override;
  void ShowMainWindow() override;
  bool RunConfigDialog(TSettings& settings, TDM& dm, TThreadMonitoraPreco* worker) override;
  void ReportError(const std::string& text) override;
  void ReleaseViews() override;
  void ServeEventsBriefly() override;
  void EndDialogs() override;
  void ViewService(ServiceView& view) override;
  void StopViewingService() override;
  // The service's manager has answered: the tray and the window show it, and a service gone from under
  // the program has it run the worker.
  void ServiceAnswered();
  // The end of the session or a close request: ends what must end now and has the loops unwind.
  void EndNow(const char* log_line);

  // Posted from the service view's own thread.
  static constexpr UINT kServiceAnswerMessage = WM_APP + 20;

  DesktopProgramOptions options_;
  bool serving_service_answer_ = false;
  HWND session_window_ = nullptr;
  // The views go before the session's instances they draw.
  DesktopSession session_;
  std::unique_ptr<Win32WorkerControl> worker_control_;
  std::unique_ptr<TFrmPrincipal> frm_principal_;
  std::unique_ptr<TDMThread> dm_thread_;
};

// DesktopProgram(options).Run(). Needs a MainThreadCalls on the calling thread.
int RunDesktopProgram(DesktopProgramOptions options);

}  // namespace vigilato::win32_shell
