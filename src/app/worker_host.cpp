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
  worker_->SetStepObserver([this](TThreadMonitoraPreco::Step) {
    step_began_ = std::chrono::steady_clock::now().time_since_epoch().count();
  });
  worker_->SetStepReportObserver([this](const TThreadMonitoraPreco::StepReport& report) {
    step_began_ = 0;
    status_.RecordStep(report, std::chrono::system_clock::now());
  });
  return *worker_;
}

bool WorkerHost::ConnectWorker(const std::function<void()>& serve_events) {
  const bool succeeded = ConnectWorkerServingEvents(*worker_, *dm_, serve_events);
  status_.RecordConnection(dm_->Connected());
  return succeeded;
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

bool WorkerHost::WorkerAnswers(std::chrono::steady_clock::duration step_limit) const {
  if (!worker_ || worker_->Finished()) return false;
  const std::chrono::steady_clock::rep began = step_began_;
  if (began == 0) return true;
  const std::chrono::steady_clock::time_point since{std::chrono::steady_clock::duration(began)};
  return std::chrono::steady_clock::now() - since <= step_limit;
}

std::string WhyWorkerMayNotRun() {
  const WorkerGuard* guard = WorkerGuard::OfThisProcess();
  if (guard == nullptr || guard->MayRunWorker()) return "";
  return WorkerRunsElsewhereText(*guard);
}

UnattendedHost::UnattendedHost(const WorkerGuard& guard, std::filesystem::path settings_file,
                               std::filesystem::path alias_file)
    : guard_(guard), host_(std::move(settings_file), std::move(alias_file)) {}

UnattendedHost::~UnattendedHost() {
  End(true, "");
  if (attacher_.joinable()) attacher_.join();
}

UnattendedHost::StartResult UnattendedHost::Begin() {
  if (!guard_.MayRunWorker()) {
    host_.Status().RecordWorkerRefused(WorkerRunsElsewhereText(guard_));
    return StartResult::kRefused;
  }
  host_.Status().RecordWorkerRefused("");
  host_.MakeDatabaseModule();
  // No one can answer a dialog here: a missing settings file reads as empty settings.
  host_.MakeSettings();
  TThreadMonitoraPreco& worker = host_.MakeWorker();
  control_ =
      std::make_unique<WorkerControl>(worker, [this](std::function<void()> call) { Post(std::move(call)); });
  worker.SetActive(true);
  connection_pending_ = true;
  control_->RunWhilePausedAsync([this](std::function<void()> done) { Attach(false, std::move(done)); });
  // With no window no one can press Start: the worker runs once its connection has been tried, and
  // reconnects by itself, under its failure back-off, until the database answers, logging every failure.
  control_->Resume();
  return StartResult::kConnecting;
}

UnattendedHost::StartResult UnattendedHost::Start() {
  if (Begin() == StartResult::kRefused) return StartResult::kRefused;
  while (connection_pending_) Serve(std::chrono::milliseconds(50));
  return start_connected_ ? StartResult::kMonitoring : StartResult::kWaitingForDatabase;
}

void UnattendedHost::Attach(bool reread_settings, std::function<void()> done) {
  if (attacher_.joinable()) attacher_.join();  // the last one has posted its end already
  attaching_ = true;
  if (reread_settings) reload_reading_ = reloads_asked_;
  attacher_ = std::thread([this, reread_settings, done = std::move(done)] {
    AttachOutcome outcome;
    outcome.reread_settings = reread_settings;
    if (reread_settings) {
      // A settings file that cannot be read leaves the settings as they were; the worker goes on.
      RunReportingErrorsTo([&] { host_.Settings()->LoadParams(); },
                           [&](const std::string& error) { outcome.settings_error = error; });
    }
    if (outcome.settings_error.empty()) {
      // DMConectar takes the alias and the working host from the settings.
      outcome.connected = host_.ConnectWorker() && host_.DM()->Connected();
    }
    Post([this, outcome, done] {
      FinishAttach(outcome);
      done();
      if (reload_queued_) {
        reload_queued_ = false;
        StartReload();
      }
    });
    attaching_ = false;
  });
}

void UnattendedHost::FinishAttach(const AttachOutcome& outcome) {
  if (!outcome.reread_settings) {
    connection_pending_ = false;
    start_connected_ = outcome.connected;
    return;
  }
  if (outcome.settings_error.empty()) {
    GravaLog(kSettingsReloadedLogLine);
  } else {
    GravaLog(kSettingsReloadFailedLogPrefix + outcome.settings_error);
  }
  reloads_done_ = reload_reading_;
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
  ++reloads_asked_;
  Post([this] { StartReload(); });
}

void UnattendedHost::Wake() {
  Post([] {});
}

void UnattendedHost::StartReload() {
  // A reload that has not read the file yet reads it when it runs: a second one adds nothing.
  if (!control_ || reload_waiting_ || reload_queued_ || reloads_done_ >= reloads_asked_) return;
  // Other work holds the gate (the start-up's connection, a reload that has read the file already):
  // this one follows it.
  if (control_->WorkPending()) {
    reload_queued_ = true;
    return;
  }
  reload_waiting_ = true;
  control_->RunWhilePausedAsync([this](std::function<void()> done) {
    reload_waiting_ = false;
    Attach(true, std::move(done));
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

bool UnattendedHost::RunWanted() const { return control_ && control_->RunWanted(); }

bool UnattendedHost::ReloadPending() const { return reloads_done_ < reloads_asked_; }

bool UnattendedHost::WorkerEnded() const {
  const TThreadMonitoraPreco* worker = host_.Worker();
  return worker != nullptr && worker->Finished();
}

bool UnattendedHost::WaitForAttach(std::optional<std::chrono::steady_clock::time_point> deadline) const {
  while (attaching_) {
    if (deadline && std::chrono::steady_clock::now() >= *deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool UnattendedHost::End(bool cut_step_short, const std::string& log_line,
                         std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (ended_) return (host_.Worker() == nullptr || WorkerEnded()) && !attaching_;
  ended_ = true;
  // The control goes first, so that no report or request reaches the worker while it stops.
  control_.reset();
  if (cut_step_short) host_.EndDatabaseCallsNow();
  const bool worker_ended = host_.StopWorker(
      cut_step_short, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }, deadline);
  const bool attach_ended = WaitForAttach(deadline);
  if (worker_ended && attach_ended) {
    if (attacher_.joinable()) attacher_.join();
    host_.CloseDatabase();
  } else {
    // A connection left opening logs nothing after the end's line.
    if (!attach_ended) host_.EndDatabaseCallsNow();
    GravaLog(kWorkerLeftAtEndLogLine);
  }
  if (host_.Worker() != nullptr && !log_line.empty()) GravaLog(log_line);
  return worker_ended && attach_ended;
}

}  // namespace vigilato
