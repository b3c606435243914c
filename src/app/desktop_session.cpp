#include "app/desktop_session.h"

#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include "app/desktop_content.h"
#include "app/worker_connection.h"
#include "app/worker_control.h"
#include "config/alias_file.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "log/daily_log.h"
#include "monitor/thread_monitora_preco.h"

namespace vigilato {

DesktopSession::DesktopSession(DesktopShell& shell, std::filesystem::path settings_file,
                               std::filesystem::path alias_file)
    : shell_(shell), host_(std::move(settings_file), std::move(alias_file)) {}

DesktopSession::~DesktopSession() { Shutdown(); }

bool DesktopSession::Start() {
  try {
    RunStartupSteps();
    return true;
  } catch (const std::exception& error) {
    shell_.ReportError(error.what());
  } catch (...) {
    shell_.ReportError("Erro desconhecido");
  }
  return false;
}

void DesktopSession::ViewService(ServiceControl& service, std::filesystem::path status_file,
                                 std::function<void()> take_worker_guard) {
  service_ = &service;
  service_status_file_ = std::move(status_file);
  take_worker_guard_ = std::move(take_worker_guard);
}

WorkerControl* DesktopSession::MakeInstancesAndMainWindow() {
  TDM& dm = host_.MakeDatabaseModule();
  // On a first start (no settings file yet) the configuration dialog opens inside this constructor.
  TSettings& settings = host_.MakeSettings(
      [this](TSettings& edited) { return shell_.RunConfigDialog(edited, *host_.DM(), host_.Worker()); });
  // Every dialog below may have been ended by the end of the session; start-up then goes no further.
  if (ending_) return nullptr;
  TThreadMonitoraPreco& worker = host_.MakeWorker();
  control_ = &shell_.MakeMainWindow(dm, settings, worker);
  return control_;
}

void DesktopSession::RunViewStartupSteps() {
  WorkerControl* const made = MakeInstancesAndMainWindow();
  if (made == nullptr) return;
  WorkerControl& control = *made;
  TSettings& settings = *host_.Settings();
  // The service holds the station's worker: this one is never resumed, whatever the user presses.
  control.RefuseToRun();
  settings.LoadParams();
  const auto now = std::chrono::system_clock::now();
  service_view_ = std::make_unique<ServiceView>(*service_, service_status_file_, now, end_wait_limit_);
  service_view_->Refresh(now);
  // The window opens, or not, on the manager's first answer; the events are served meanwhile, and a
  // manager that does not answer within the end's bound leaves the service shown as starting.
  const auto deadline = std::chrono::steady_clock::now() + end_wait_limit_;
  while (!ending_ && !service_view_->WaitForManager(std::chrono::milliseconds(50)) &&
         std::chrono::steady_clock::now() < deadline) {
    shell_.ServeEventsBriefly();
  }
  if (ending_) return;
  service_view_->Refresh(std::chrono::system_clock::now());
  PutTrayUp();
  shell_.ViewService(*service_view_);
  if (TakeWorkerIfServiceGone()) return;
  if (ShowWindowAtStart(service_view_->State())) shell_.ShowMainWindow();
}

void DesktopSession::PutTrayUp() {
  if (tray_up_) return;
  tray_up_ = true;
  shell_.PutTrayUp();
}

bool DesktopSession::TakeWorkerIfServiceGone() {
  if (ending_ || shut_down_ || !service_view_ || !service_view_->ServiceGone()) return false;
  GravaLog(kServiceGoneLogLine);
  shell_.StopViewingService();
  retired_service_view_ = std::move(service_view_);
  service_ = nullptr;
  if (take_worker_guard_) take_worker_guard_();
  control_->AllowToRun();
  RunWorkerSteps(*control_);
  return true;
}

void DesktopSession::RunStartupSteps() {
  if (service_ != nullptr) {
    RunViewStartupSteps();
    return;
  }
  WorkerControl* const made = MakeInstancesAndMainWindow();
  if (made == nullptr) return;
  RunWorkerSteps(*made);
}

void DesktopSession::RunWorkerSteps(WorkerControl& control) {
  TDM& dm = *host_.DM();
  TSettings& settings = *host_.Settings();
  TThreadMonitoraPreco& worker = *host_.Worker();
  const std::string refused = WhyWorkerMayNotRun();
  if (!refused.empty()) {
    // Another process runs the station's worker: this one stays at its gate, and the window says why.
    host_.Status().RecordWorkerRefused(refused);
    control.RefuseToRun();
  }

  settings.LoadParams();
  // A cancelled dialog is no error: start-up goes on with the settings as they are.
  if (!SettingsNameAliasAndHost(settings.Values())) settings.EditParams();
  if (ending_) return;

  // The worker is still paused, so connecting here overlaps none of its work. At log-on the database
  // server is often not up yet: that failure is logged and start-up goes on.
  const bool connect_succeeded = host_.ConnectWorker([this] { shell_.ServeEventsBriefly(); });
  // A missing alias is told in a message box.
  if (ending_) return;
  PutTrayUp();  // once: the tray of the service's view stays up
  worker.SetActive(true);
  const StartupOutcome outcome = DecideStartup(connect_succeeded, dm.Connected(),
                                               IsAliasConfigured(settings.AliasOrv(), host_.AliasFile()));
  // The worker reconnects by itself in its steps, under its failure back-off, until the database
  // answers; a missing alias needs the user, who may start the worker from the window.
  if (outcome != StartupOutcome::kWaitForUser) control.Resume();
  // The user sees "Banco de dados Disconectado", or why this program does not monitor.
  if (outcome != StartupOutcome::kMonitor || !refused.empty()) shell_.ShowMainWindow();
}

void DesktopSession::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  // The tray and the window go first, so that no menu or button can start anything while the worker
  // stops; the worker control goes with them and drops any work still waiting for the gate.
  shell_.ReleaseViews();
  service_view_.reset();
  StopWorker(false);
  host_.ReleaseDatabase();
}

bool DesktopSession::EndInOrder() {
  if (ending_ || shut_down_) return true;
  ending_ = true;
  // No call into the database waits any more, and none opens it again, from here on.
  host_.EndDatabaseCallsNow();
  // Then a worker waiting for its message goes on to its gate.
  shell_.EndDialogs();
  if (!StopWorker(true, std::chrono::steady_clock::now() + end_wait_limit_)) {
    GravaLog(kWorkerLeftAtSessionEndLogLine);
    return false;
  }
  // A connection being opened on the main thread's behalf is let go by its own thread.
  if (!WorkerConnectionUnderWay()) host_.CloseDatabase();
  return true;
}

bool DesktopSession::StopWorker(bool cut_step_short,
                                std::optional<std::chrono::steady_clock::time_point> deadline) {
  return host_.StopWorker(
      cut_step_short, [this] { shell_.ServeEventsBriefly(); }, deadline);
}

}  // namespace vigilato
