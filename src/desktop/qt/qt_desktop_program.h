// The Qt desktop program: the start-up and shutdown of the application model (app/desktop_session.h)
// with Qt's views: the main window FrmPrincipal, the tray module DMThread, the configuration dialog and
// the error box; Qt's event loop then serves the program until the session ends.
#pragma once

#include <memory>
#include <string>

#include "app/desktop_program_options.h"
#include "app/desktop_session.h"

namespace vigilato {

class TDM;
class TSettings;
class TThreadMonitoraPreco;

}  // namespace vigilato

namespace vigilato::qt_shell {

class QtWorkerControl;
class TDMThread;
class TFrmPrincipal;

class DesktopProgram : private DesktopShell {
 public:
  explicit DesktopProgram(DesktopProgramOptions options);
  ~DesktopProgram() override;
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;

  // Runs start-up. False when an error ended it; the error has been shown then, and the program ends
  // with exit code 1.
  bool Start();

  // Stops the worker at its gate and waits for it, then releases DM, the tray module and the window.
  // Runs once; later calls do nothing.
  void Shutdown();

  // The running program, or null.
  static DesktopProgram* Current();

  // The instances; null before start-up has made them or after Shutdown released them.
  const DesktopSession& Session() const { return session_; }
  TDM* DM() const { return session_.DM(); }
  TSettings* Settings() const { return session_.Settings(); }
  TThreadMonitoraPreco* ThreadMonitoraPreco() const { return session_.Worker(); }
  QtWorkerControl* WorkerControl() const { return worker_control_.get(); }
  TFrmPrincipal* FrmPrincipal() const { return frm_principal_.get(); }
  TDMThread* DMThread() const { return dm_thread_.get(); }

 private:
  // What the session asks of the shell.
  vigilato::WorkerControl& MakeMainWindow(TDM& dm, TSettings& settings,
                                          TThreadMonitoraPreco& worker) override;
  void PutTrayUp() override;
  void ShowMainWindow() override;
  bool RunConfigDialog(TSettings& settings, TDM& dm, TThreadMonitoraPreco* worker) override;
  void ReportError(const std::string& text) override;
  void ReleaseViews() override;
  void ServeEventsBriefly() override;

  DesktopProgramOptions options_;
  // The views go before the session's instances they draw.
  DesktopSession session_;
  std::unique_ptr<QtWorkerControl> worker_control_;
  std::unique_ptr<TFrmPrincipal> frm_principal_;
  std::unique_ptr<TDMThread> dm_thread_;
};

// Starts the program and serves it with Qt's event loop until the session ends (the application quits);
// the exit code: 0 after an orderly end, 1 when start-up failed. Needs the application object.
int RunDesktopProgram(DesktopProgramOptions options);

}  // namespace vigilato::qt_shell
