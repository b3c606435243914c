#include "app/worker_host.h"

#include <thread>
#include <utility>

#include "app/reporting_errors.h"
#include "app/worker_connection.h"
#include "config/alias_file.h"
#include "data/database_module.h"
#include "log/daily_log.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/worker_guard.h"

namespace vigilato {

WorkerHost::WorkerHost(std::filesystem::path settings_file, std::filesystem::path alias_file)
    : settings_file_(std::move(settings_file)), alias_file_(std::move(alias_file)) {
  if (settings_file_.empty()) settings_file_ = TSettings::DefaultFileName();
  if (alias_file_.empty()) alias_file_ = DefaultAliasFilePath();
}

WorkerHost::~WorkerHost() {
  if (stopper_.joinable()) stopper_.join();
  if (worker_ && !worker_->Finished()) worker_->StopNow();
  worker_.reset();
  if (dm_) CloseDatabase();
}

TDM& WorkerHost::MakeDatabaseModule() {
  dm_ = std::make_unique<TDM>(alias_file_);
  return *dm_;
}

TSettings& WorkerHost::MakeSettings(TSettings::EditDialog first_start_dialog) {
  settings_ = std::make_unique<TSettings>(settings_file_, std::move(first_start_dialog));
  return *settings_;
}

TThreadMonitoraPreco& WorkerHost::MakeWorker() {
  worker_ = std::make_unique<TThreadMonitoraPreco>(*dm_, *settings_);
  worker_->SetCycleObserver([this](const TThreadMonitoraPreco::CycleReport& report) {
    status_.RecordCycle(report, std::chrono::system_clock::now());
  });
  worker_->SetStepReportObserver([this](const TThreadMonitoraPreco::StepReport& report) {
    status_.RecordStep(report, std::chrono::system_clock::now());
  });
  return *worker_;
}

bool WorkerHost::ConnectWorker(const std::function<void()>& serve_events) {
  const bool succeeded = ConnectWorkerServingEvents(*worker_, *dm_, serve_events);
  status_.RecordConnection(dm_->Connected());
  return succeeded;
}

bool WorkerHost::ReloadSettings() {
  settings_->LoadParams();
  // DMConectar takes the alias and the working host from the settings just read.
  return ConnectWorker();
}

void WorkerHost::EndDatabaseCallsNow() {
  if (dm_) dm_->EndCallsNow();
}

bool WorkerHost::StopWorker(bool cut_step_short, const std::function<void()>& serve_events,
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
    serve_events();
  }
  if (stopper_.joinable()) stopper_.join();
  return true;
}

void WorkerHost::CloseDatabase() {
  if (dm_) CloseQuietly(*dm_);
}

void WorkerHost::ReleaseDatabase() { dm_.reset(); }

std::string WhyWorkerMayNotRun() {
  const WorkerGuard* guard = WorkerGuard::OfThisProcess();
  if (guard == nullptr || guard->MayRunWorker()) return "";
  return WorkerRunsElsewhereText(*guard);
}

UnattendedHost::UnattendedHost(const WorkerGuard& guard, std::filesystem::path settings_file,
                               std::filesystem::path alias_file)
    : guard_(guard), host_(std::move(settings_file), std::move(alias_file)) {}

UnattendedHost::~UnattendedHost() { End(true, ""); }

UnattendedHost::StartResult UnattendedHost::Start() {
  if (!guard_.MayRunWorker()) {
    host_.Status().RecordWorkerRefused(WorkerRunsElsewhereText(guard_));
    return StartResult::kRefused;
  }
  host_.MakeDatabaseModule();
  // No one can answer a dialog here: a missing settings file reads as empty settings.
  host_.MakeSettings();
  TThreadMonitoraPreco& worker = host_.MakeWorker();
  control_ =
      std::make_unique<WorkerControl>(worker, [this](std::function<void()> call) { Post(std::move(call)); });
  const bool connected = host_.ConnectWorker() && host_.DM()->Connected();
  worker.SetActive(true);
  // With no window no one can press Start: the worker runs and reconnects by itself, under its failure
  // back-off, until the database answers, and logs every failure.
  control_->Resume();
  return connected ? StartResult::kMonitoring : StartResult::kWaitingForDatabase;
}

void UnattendedHost::Post(std::function<void()> call) {
  {
    const std::lock_guard lock(queue_lock_);
    queue_.push_back(std::move(call));
  }
  queue_changed_.notify_all();
}

void UnattendedHost::RequestPause() {
  Post([this] {
    if (control_) control_->Pause();
  });
}

void UnattendedHost::RequestContinue() {
  Post([this] {
    if (control_) control_->Resume();
  });
}

void UnattendedHost::RequestReload() {
  reload_pending_ = true;
  Post([this] {
    // A reload that still waits for the gate reads the file when it runs: a second one adds nothing.
    if (!control_ || reload_waiting_) return;
    reload_waiting_ = true;
    control_->RunWhilePaused([this] {
      reload_waiting_ = false;
      reload_pending_ = false;
      // A settings file that cannot be read leaves the settings as they were; the worker goes on.
      bool reloaded = false;
      RunReportingErrorsTo(
          [&] {
            host_.ReloadSettings();
            reloaded = true;
          },
          [](const std::string& error) { GravaLog(kSettingsReloadFailedLogPrefix + error); });
      if (reloaded) GravaLog(kSettingsReloadedLogLine);
    });
  });
}

void UnattendedHost::Serve(std::chrono::milliseconds up_to) {
  std::deque<std::function<void()>> calls;
  {
    std::unique_lock lock(queue_lock_);
    queue_changed_.wait_for(lock, up_to, [this] { return !queue_.empty(); });
    calls.swap(queue_);
  }
  for (std::function<void()>& call : calls) {
    if (!ended_) call();
  }
}

WorkerControl::State UnattendedHost::CurrentState() const {
  return control_ ? control_->CurrentState() : WorkerControl::State::Paused;
}

bool UnattendedHost::ReloadPending() const { return reload_pending_; }

bool UnattendedHost::WorkerEnded() const {
  const TThreadMonitoraPreco* worker = host_.Worker();
  return worker != nullptr && worker->Finished();
}

bool UnattendedHost::End(bool cut_step_short, const std::string& log_line,
                         std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (ended_) return host_.Worker() == nullptr || WorkerEnded();
  ended_ = true;
  // The control goes first, so that no report or request reaches the worker while it stops.
  control_.reset();
  if (cut_step_short) host_.EndDatabaseCallsNow();
  const bool worker_ended = host_.StopWorker(
      cut_step_short, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }, deadline);
  if (worker_ended) {
    host_.CloseDatabase();
  } else {
    GravaLog(kWorkerLeftAtEndLogLine);
  }
  if (host_.Worker() != nullptr && !log_line.empty()) GravaLog(log_line);
  return worker_ended;
}

}  // namespace vigilato
