// The desktop program's start-up and shutdown, with no UI toolkit, and its process-wide instances: the
// database module DM, the settings and the worker. The shell draws the window and the tray and runs the
// dialogs through a small port (DesktopShell); the sequence is the same for every shell.
//
// Start-up runs on the main thread: the database module (closed), the settings (a first start opens the
// configuration dialog), the worker (paused) and the main window (hidden); the settings are loaded
// again and, when they lack the alias or the host, the dialog is shown once more; the worker connects
// the database and loads its parameters; the tray icon goes up; the worker is activated. With the
// database connected the worker is resumed. A database that does not answer (a server not up yet) is
// logged, the main window shows it disconnected and the worker is resumed all the same: it connects by
// itself once the database answers. An alias missing from the alias file leaves the worker paused with
// the main window shown. Where another process runs the station's worker (it holds the worker guard the
// program took, platform/worker_guard.h), the worker is never resumed: the window is shown, and it and
// the tray say why. Any other error on the way is reported and start-up fails. Shutdown takes the
// views down, stops the worker at its gate and releases the rest.
//
// Where the Windows service runs the station's worker (app/desktop_role.h), the program is its view
// instead: start-up makes the settings, the window and the tray as above, but the worker stays at its gate
// and connects nothing; the window and the tray show the service's state and the status it publishes,
// "Parar"/"Iniciar" pause and continue it (or start it), the configuration dialog saves the settings and
// tells the service, and the messages the service had for the user are shown here (app/service_view.h).
//
// The end of the session, or a request from outside to close, may arrive while a dialog's loop runs on
// the main thread, further down the stack than the handler that hears it, with code below that still
// uses the instances (start-up, the settings command, the worker waiting for its message). EndInOrder
// then does what the end needs at once and frees nothing: the dialogs are told to end, the worker is
// stopped with its step cut short, the database is closed. As the loops unwind, start-up and the
// settings command leave the model alone, and Shutdown, once the shell's loop has ended, releases.
//
// The end of the session waits for the worker only so long (kEndWaitLimit): a connection being opened
// cannot be cut short, and a server PC that is switched off holds it for tens of seconds, longer than
// Windows lets a program take at log-off. Past the limit EndInOrder logs that and returns with the
// worker still on its way out; Shutdown waits for it. Start-up opens the database on a thread of its
// own while the main thread serves the shell's events, for the same reason.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/service_view.h"
#include "app/worker_host.h"
#include "app/worker_status.h"

namespace vigilato {

// Logged when the end of the session went ahead without the worker, which was still busy (opening a
// connection to a database server that does not answer).
inline constexpr const char* kWorkerLeftAtSessionEndLogLine =
    "Fim da sess\u00e3o: o monitor n\u00e3o terminou a tempo (conex\u00e3o ao banco de dados em andamento)";

// Logged when the service the program was the view of has gone from under it (deleted, or disabled and
// stopped): the program runs the worker itself from then on.
inline constexpr const char* kServiceGoneLogLine =
    "O servi\u00e7o do Windows foi removido ou desativado: o programa passa a monitorar";

// What a second copy says before it ends: one copy runs per settings folder (platform/single_instance.h).
inline constexpr const char* kAlreadyRunningMessage = "O Monitorador de troca de preços já está em execução.";

class ServiceControl;
class TDM;
class TSettings;
class TThreadMonitoraPreco;
class WorkerControl;

// What a shell does for the session.
class DesktopShell {
 public:
  virtual ~DesktopShell() = default;
  // Makes the worker control and the main window (hidden) over the instances; the control returned
  // lives until ReleaseViews.
  virtual WorkerControl& MakeMainWindow(TDM& dm, TSettings& settings, TThreadMonitoraPreco& worker) = 0;
  // Makes the tray module; its icon goes up when the desktop has a notification area.
  virtual void PutTrayUp() = 0;
  // Shows the main window, refreshed.
  virtual void ShowMainWindow() = 0;
  // The configuration dialog; true when the user confirmed. The worker is null while the first-start
  // dialog runs, before the worker exists.
  virtual bool RunConfigDialog(TSettings& settings, TDM& dm, TThreadMonitoraPreco* worker) = 0;
  // Shows the error that ended start-up.
  virtual void ReportError(const std::string& text) = 0;
  // Takes the tray, the window and the worker control down.
  virtual void ReleaseViews() = 0;
  // Serves the shell's events for a moment, while the main thread waits for the worker to end.
  virtual void ServeEventsBriefly() = 0;
  // The session ends: every dialog open on the main thread is to end (as cancelled) once control
  // returns to its loop, none opens any more, and no other thread waits for one.
  virtual void EndDialogs() {}
  // Where the Windows service runs the worker: the window and the tray (both made) show and control the
  // service through `view` from now on. The view lives until ReleaseViews or StopViewingService.
  virtual void ViewService(ServiceView& /*view*/) {}
  // The service is gone: the window and the tray show and control this program's worker from now on;
  // the view is about to go.
  virtual void StopViewingService() {}
};

class DesktopSession {
 public:
  DesktopSession(DesktopShell& shell, std::filesystem::path settings_file, std::filesystem::path alias_file);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // Before Start: the Windows service runs the station's worker, and this program is its view and
  // control (app/service_view.h), reading the status it publishes in `status_file`. Its own worker is made,
  // as the views need one, but stays at its gate: never connected, never resumed.
  // `take_worker_guard`: takes the station's worker guard (platform/worker_guard.h), should the service
  // go from under the program and the program run the worker itself.
  void ViewService(ServiceControl& service, std::filesystem::path status_file,
                   std::function<void()> take_worker_guard = {});
  bool ViewsService() const { return service_ != nullptr; }
  // The view of the service once start-up made it; null when this program runs the worker.
  ServiceView* Service() { return service_view_ ? &*service_view_ : nullptr; }

  // After a refresh of the service's view: where the service has gone from under the program (deleted, or
  // disabled and stopped), the program runs the worker itself, as it would have at its start (the guard
  // taken, the database connected, the worker resumed). Whether it did. Not while a refresh is on the
  // stack: the view goes.
  bool TakeWorkerIfServiceGone();

  // Runs start-up. False when an error ended it; the shell has reported it then.
  bool Start();
  // Takes the views down, stops the worker at its gate and waits for it, then releases DM. Runs once.
  void Shutdown();
  // The session ends now, maybe inside a dialog's loop: ends the dialogs, stops the worker with its step
  // cut short and closes the database, releasing nothing (see above). Runs once. Waits for the worker at
  // most the end's limit; false when it had not ended by then (logged, the database left to it).
  bool EndInOrder();
  // For tests: another limit than kEndWaitLimit.
  void SetEndWaitLimit(std::chrono::milliseconds limit) { end_wait_limit_ = limit; }
  // True once EndInOrder has run.
  bool Ending() const { return ending_; }

  // The instances; null before start-up has made them (DM also after Shutdown released it).
  TDM* DM() const { return host_.DM(); }
  TSettings* Settings() const { return host_.Settings(); }
  TThreadMonitoraPreco* Worker() const { return host_.Worker(); }
  const std::filesystem::path& AliasFile() const { return host_.AliasFile(); }
  // What the worker has been doing; filled after each of its cycles.
  const WorkerStatusBoard& Status() const { return host_.Status(); }

 private:
  void RunStartupSteps();
  // Start-up as the service's view: the settings (a first start's dialog), the views over the service.
  void RunViewStartupSteps();
  void PutTrayUp();
  // Start-up's steps that run the worker, with the instances and the window made.
  void RunWorkerSteps(WorkerControl& control);
  // Start-up's first steps, the same in both roles: the database module, the settings (a first start's
  // dialog), the worker (paused) and the main window over them; null when the session ended meanwhile.
  WorkerControl* MakeInstancesAndMainWindow();
  // Stops the worker (once) and serves the shell's events until it has ended, or until `deadline` where
  // one is given; whether it has ended.
  bool StopWorker(bool cut_step_short,
                  std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

  DesktopShell& shell_;
  WorkerHost host_;
  ServiceControl* service_ = nullptr;
  std::filesystem::path service_status_file_;
  std::function<void()> take_worker_guard_;
  WorkerControl* control_ = nullptr;
  std::unique_ptr<ServiceView> service_view_;
  // The view given up when the desktop took the worker, kept to the end: a dialog of the shell's (a
  // message of the service's, a refusal, the settings) may still be open over one of its calls.
  std::unique_ptr<ServiceView> retired_service_view_;
  std::chrono::milliseconds end_wait_limit_ = kEndWaitLimit;
  bool tray_up_ = false;
  bool shut_down_ = false;
  bool ending_ = false;
};

}  // namespace vigilato
