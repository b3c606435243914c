// The desktop program's start-up and shutdown, and its process-wide instances: the database module DM,
// the settings, the worker, the main window FrmPrincipal and the tray module DMThread.
//
// Start-up runs on the main thread: the database module (closed), the settings (a first start opens the
// configuration dialog), the worker (paused) and the main window (hidden); the settings are loaded
// again and, when they lack the alias or the host, the dialog is shown once more; the worker connects
// the database and loads its parameters; the tray icon goes up; the worker is activated. With the
// database connected the worker is resumed. A database that does not answer (a server not up yet) is
// logged, the main window shows it disconnected and the worker is resumed all the same: it connects by
// itself once the database answers. An alias missing from the alias file leaves the worker paused with
// the main window shown. Any other error on the way is reported and start-up fails. Qt's event loop then
// serves the program until the session ends; Shutdown stops the worker at its gate and releases the rest.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vigilato {

class QtWorkerControl;
class TDM;
class TDMThread;
class TFrmPrincipal;
class TSettings;
class TThreadMonitoraPreco;

// The configuration dialog behind the settings' EditParams: true when the user confirmed. The worker is
// null while the first-start dialog runs, before the worker exists.
using EditParamsFunction = std::function<bool(TSettings&, TDM&, TThreadMonitoraPreco*)>;

// The program's configuration dialog over the alias file `alias_file`; picking a host in it sets the
// worker's working host at once.
EditParamsFunction ConfigDialogEditParams(std::filesystem::path alias_file);

struct DesktopProgramOptions {
  // Vigilato.ini beside the executable unless given.
  std::filesystem::path settings_file;
  // Cortessa.ini in the Windows folder unless given.
  std::filesystem::path alias_file;
  // The configuration dialog; none: EditParams returns false.
  EditParamsFunction edit_params;
  // Shows an error that ended start-up.
  std::function<void(const std::string&)> show_startup_error;
};

class DesktopProgram {
 public:
  explicit DesktopProgram(DesktopProgramOptions options);
  ~DesktopProgram();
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
  TDM* DM() const { return dm_.get(); }
  TSettings* Settings() const { return settings_.get(); }
  TThreadMonitoraPreco* ThreadMonitoraPreco() const { return worker_.get(); }
  QtWorkerControl* WorkerControl() const { return worker_control_.get(); }
  TFrmPrincipal* FrmPrincipal() const { return frm_principal_.get(); }
  TDMThread* DMThread() const { return dm_thread_.get(); }

 private:
  void RunStartupSteps();
  bool EditParams(TSettings& settings);
  void StopWorker();

  DesktopProgramOptions options_;
  // Declared so that destruction runs in the reverse of start-up: nothing outlives what it uses.
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TSettings> settings_;
  std::unique_ptr<TThreadMonitoraPreco> worker_;
  std::unique_ptr<QtWorkerControl> worker_control_;
  std::unique_ptr<TFrmPrincipal> frm_principal_;
  std::unique_ptr<TDMThread> dm_thread_;
  bool shut_down_ = false;
};

// Starts the program and serves it with Qt's event loop until the session ends (the application quits);
// the exit code: 0 after an orderly end, 1 when start-up failed. Needs the application object.
int RunDesktopProgram(DesktopProgramOptions options);

}  // namespace vigilato
