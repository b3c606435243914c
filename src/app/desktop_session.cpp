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
    : shell_(shell), settings_file_(std::move(settings_file)), alias_file_(std::move(alias_file)) {
  if (settings_file_.empty()) settings_file_ = TSettings::DefaultFileName();
  if (alias_file_.empty()) alias_file_ = DefaultAliasFilePath();
}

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

void DesktopSession::RunStartupSteps() {
  dm_ = std::make_unique<TDM>(alias_file_);
  // On a first start (no settings file yet) the configuration dialog opens inside this constructor.
  settings_ = std::make_unique<TSettings>(settings_file_, [this](TSettings& settings) {
    return shell_.RunConfigDialog(settings, *dm_, worker_.get());
  });
  // Every dialog below may have been ended by the end of the session; start-up then goes no further.
  if (ending_) return;
  worker_ = std::make_unique<TThreadMonitoraPreco>(*dm_, *settings_);
  worker_->SetCycleObserver([this](const TThreadMonitoraPreco::CycleReport& report) {
    status_.RecordCycle(report, std::chrono::system_clock::now());
  });
  worker_->SetStepReportObserver([this](const TThreadMonitoraPreco::StepReport& report) {
    status_.RecordStep(report, std::chrono::system_clock::now());
  });
  WorkerControl& control = shell_.MakeMainWindow(*dm_, *settings_, *worker_);

  settings_->LoadParams();
  // A cancelled dialog is no error: start-up goes on with the settings as they are.
  if (!SettingsNameAliasAndHost(settings_->Values())) settings_->EditParams();
  if (ending_) return;

  // The worker is still paused, so connecting here on the main thread overlaps none of its work. At
  // log-on the database server is often not up yet: that failure is logged and start-up goes on.
  const bool connect_succeeded =
      ConnectWorkerServingEvents(*worker_, *dm_, [this] { shell_.ServeEventsBriefly(); });
  // A missing alias is told in a message box.
  if (ending_) return;
  status_.RecordConnection(dm_->Connected());
  shell_.PutTrayUp();
  worker_->SetActive(true);
  const StartupOutcome outcome = DecideStartup(connect_succeeded, dm_->Connected(),
                                               IsAliasConfigured(settings_->AliasOrv(), alias_file_));
  // The worker reconnects by itself in its steps, under its failure back-off, until the database
  // answers; a missing alias needs the user, who may start the worker from the window.
  if (outcome != StartupOutcome::kWaitForUser) control.Resume();
  // The user sees "Banco de dados Disconectado".
  if (outcome != StartupOutcome::kMonitor) shell_.ShowMainWindow();
}

void DesktopSession::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  // The tray and the window go first, so that no menu or button can start anything while the worker
  // stops; the worker control goes with them and drops any work still waiting for the gate.
  shell_.ReleaseViews();
  StopWorker(false);
  dm_.reset();
}

bool DesktopSession::EndInOrder() {
  if (ending_ || shut_down_) return true;
  ending_ = true;
  // No call into the database waits any more, and none opens it again, from here on.
  if (dm_) dm_->EndCallsNow();
  // Then a worker waiting for its message goes on to its gate.
  shell_.EndDialogs();
  if (!StopWorker(true, std::chrono::steady_clock::now() + end_wait_limit_)) {
    GravaLog(kWorkerLeftAtSessionEndLogLine);
    return false;
  }
  // A connection being opened on the main thread's behalf is let go by its own thread.
  if (dm_ && !WorkerConnectionUnderWay()) CloseQuietly(*dm_);
  return true;
}

bool DesktopSession::StopWorker(bool cut_step_short,
                                std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (!worker_) return true;
  // A worker in the middle of a reconnection may be waiting for the main thread to show it a message;
  // it can only reach its gate once that is served, so the main thread keeps serving events while
  // another thread waits for the worker to end. The first request to stop is the one that counts.
  if (!stopper_.joinable() && !worker_->Finished()) {
    stopper_ = std::thread([worker = worker_.get(), cut_step_short] {
      if (cut_step_short) {
        worker->StopNow();
      } else {
        worker->Stop();
      }
    });
  }
  while (!worker_->Finished()) {
    if (deadline && std::chrono::steady_clock::now() >= *deadline) return false;
    shell_.ServeEventsBriefly();
  }
  if (stopper_.joinable()) stopper_.join();
  return true;
}

}  // namespace vigilato
