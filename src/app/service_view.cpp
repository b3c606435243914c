#include "app/service_view.h"

#include <utility>

#include "app/service_settings_command.h"
#include "app/tray_status.h"
#include "platform/atomic_file.h"

namespace vigilato {
namespace {

// The manager passes PARAMCHANGE on in these states.
bool TakesSettingsChange(ServiceRunState state) {
  return state == ServiceRunState::kRunning || state == ServiceRunState::kPaused ||
         state == ServiceRunState::kPausePending || state == ServiceRunState::kContinuePending;
}

// The status was written by the service's process of now.
bool OfThisRun(const ServiceQuery& query, const std::optional<ServiceStatus>& status) {
  return status && query.process_id != 0 && status->process_id == query.process_id;
}

ServiceViewState RunningState(const ServiceQuery& query, const std::optional<ServiceStatus>& status,
                              bool rewritten_lately) {
  // Registered with the manager but not yet through its start-up: nothing of its own written yet.
  if (!OfThisRun(query, status)) return ServiceViewState::kStarting;
  if (!rewritten_lately) return ServiceViewState::kNotResponding;
  return ServiceViewState::kRunning;
}

// At log-on Windows may not have started it yet (a delayed start waits minutes after boot): it is coming,
// no error. Not so for one stopped with an error, nor for one that has already run since the machine
// started (stopped since, by hand).
bool AutomaticStartToCome(const ServiceQuery& query, const std::optional<ServiceStatus>& status,
                          WorkerStatusSnapshot::Time now) {
  if (!query.automatic_start || query.exit_code != 0) return false;
  const WorkerStatusSnapshot::Time boot = now - query.system_uptime;
  return !status || status->written < boot;
}

}  // namespace

ServiceViewState DecideServiceViewState(const ServiceQuery& query, const std::optional<ServiceStatus>& status,
                                        WorkerStatusSnapshot::Time now, bool rewritten_lately) {
  switch (query.state) {
    case ServiceRunState::kUnknown:
    case ServiceRunState::kUnreachable:
      return ServiceViewState::kUnreachable;
    case ServiceRunState::kNotInstalled:
      return ServiceViewState::kNotInstalled;
    case ServiceRunState::kStartPending:
      return ServiceViewState::kStarting;
    case ServiceRunState::kStopPending:
      return ServiceViewState::kStopping;
    case ServiceRunState::kStopped:
      return AutomaticStartToCome(query, status, now) ? ServiceViewState::kStarting
                                                      : ServiceViewState::kStopped;
    case ServiceRunState::kRunning: {
      const ServiceViewState running = RunningState(query, status, rewritten_lately);
      // Running, it keeps its worker at the gate while a reload waits for it: still "running".
      return running;
    }
    case ServiceRunState::kPausePending:
      return ServiceViewState::kPausing;
    case ServiceRunState::kPaused:
      return RunningState(query, status, rewritten_lately) == ServiceViewState::kNotResponding
                 ? ServiceViewState::kNotResponding
                 : ServiceViewState::kPaused;
    case ServiceRunState::kContinuePending:
      return ServiceViewState::kContinuing;
  }
  return ServiceViewState::kUnreachable;
}

std::string ServiceStateText(ServiceViewState state, const ServiceQuery& query,
                             const std::optional<ServiceStatus>& status) {
  switch (state) {
    case ServiceViewState::kNotInstalled:
      return "Serviço do Windows não instalado";
    case ServiceViewState::kUnreachable:
      return "Serviço do Windows inacessível" +
             (query.error.empty() ? std::string() : " (" + query.error + ")");
    case ServiceViewState::kStarting:
      return "Serviço iniciando...";
    case ServiceViewState::kRunning: {
      WorkerStatusSnapshot worker = status ? status->snapshot : WorkerStatusSnapshot{};
      worker.service_state.clear();
      return "Serviço: " + WorkerStateText(WorkerControl::State::Running, worker);
    }
    case ServiceViewState::kPausing:
      return "Serviço: Pausando...";
    case ServiceViewState::kPaused:
      return "Serviço: Pausado";
    case ServiceViewState::kContinuing:
      return "Serviço: Retomando...";
    case ServiceViewState::kStopping:
      return "Serviço: Parando...";
    case ServiceViewState::kStopped:
      return query.exit_code == 0 ? "Serviço parado"
                                  : "Serviço parado (código " + std::to_string(query.exit_code) + ")";
    case ServiceViewState::kNotResponding:
      return "Serviço não responde (último estado às " + LocalClockText(status->written) + ")";
  }
  return "";
}

WorkerControl::State WorkerStateShown(ServiceViewState state) {
  switch (state) {
    case ServiceViewState::kRunning:
      return WorkerControl::State::Running;
    case ServiceViewState::kPausing:
    case ServiceViewState::kContinuing:
    case ServiceViewState::kStarting:
    case ServiceViewState::kStopping:
      return WorkerControl::State::Pausing;
    default:
      return WorkerControl::State::Paused;
  }
}

bool ShowWindowAtStart(ServiceViewState state) {
  switch (state) {
    case ServiceViewState::kStarting:
    case ServiceViewState::kRunning:
    case ServiceViewState::kPausing:
    case ServiceViewState::kPaused:
    case ServiceViewState::kContinuing:
      return false;
    default:
      return true;
  }
}

void DescribeServiceButtons(ServiceViewState state, MainWindowContent& content) {
  const bool running = state == ServiceViewState::kRunning || state == ServiceViewState::kNotResponding;
  content.start_stop_caption = running ? MainWindowText::kParar : MainWindowText::kIniciar;
  // Starting, the service takes no control yet (or its state is not yet known from this run): disabled.
  content.start_stop_enabled =
      running || state == ServiceViewState::kPaused || state == ServiceViewState::kStopped;
  content.config_enabled = true;
}

ServiceView::ServiceView(ServiceControl& control, std::filesystem::path status_file, Time started,
                         std::chrono::milliseconds end_wait_limit)
    : status_file_(std::move(status_file)),
      started_(started),
      calls_(std::make_unique<ServiceCalls>(control, end_wait_limit)) {}

void ServiceView::TakeAnswers() {
  ServiceCalls::Answers answers = calls_->Take();
  if (answers.query) {
    query_ = std::move(*answers.query);
    answered_ = true;
  }
  for (const ServiceCalls::OrderAnswer& answer : answers.orders) {
    if (answer.refusal.empty()) continue;
    refusals_.push_back(
        (answer.order == ServiceOrder::kSettingsChanged ? kServiceNotToldPrefix : kServiceRefusedPrefix) +
        answer.refusal);
  }
}

void ServiceView::Refresh(Time now, SteadyTime steady_now) {
  TakeAnswers();
  if (const std::optional<std::string> text = ReadWholeFile(status_file_)) {
    // A file being replaced, or cut short, is no news: the last whole one stays.
    if (std::optional<ServiceStatus> read = ParseServiceStatus(*text)) status_ = std::move(read);
  }
  if (status_) {
    // Any change counts as a rewrite: the sequence, or the time of a writer that has none.
    const auto rewrite = std::make_tuple(status_->process_id, status_->sequence, status_->written);
    if (rewrite != last_rewrite_) {
      last_rewrite_ = rewrite;
      last_rewrite_seen_ = steady_now;
    }
  }
  const bool rewritten_lately = status_ && steady_now - last_rewrite_seen_ <= kServiceStatusStaleAfter;
  // Until the manager first answers nothing is known: the service is taken as starting.
  state_ = answered_ ? DecideServiceViewState(query_, status_, now, rewritten_lately)
                     : ServiceViewState::kStarting;
  if (settings_to_tell_ && TakesSettingsChange(query_.state)) {
    settings_to_tell_ = false;
    calls_->Send(ServiceOrder::kSettingsChanged);
  } else if (query_.state == ServiceRunState::kStopped) {
    settings_to_tell_ = false;  // it reads the file when it next starts
  }
  calls_->AskState();
}

void ServiceView::DescribeButtons(MainWindowContent& content) const {
  DescribeServiceButtons(state_, content);
  // An order on its way (a start may take the manager half a minute) is not sent twice, nor undone.
  if (calls_->OrderUnderWay()) {
    content.start_stop_enabled = false;
    content.config_enabled = false;
  }
}

bool ServiceView::ServiceGone() const {
  if (!answered_) return false;
  // A manager that cannot be asked for a moment says nothing of the service.
  if (query_.state == ServiceRunState::kNotInstalled) return true;
  // A disabled service still running holds the worker until it stops.
  return query_.disabled && query_.state == ServiceRunState::kStopped;
}

WorkerStatusSnapshot ServiceView::Snapshot() const {
  WorkerStatusSnapshot snapshot = status_ ? status_->snapshot : WorkerStatusSnapshot{};
  // The connection is the running service's; a stopped one, or an earlier run's file, connects nothing.
  const bool live = state_ == ServiceViewState::kRunning || state_ == ServiceViewState::kPaused ||
                    state_ == ServiceViewState::kPausing || state_ == ServiceViewState::kContinuing;
  if (!live) snapshot.connected = false;
  snapshot.service_state = ServiceStateText(state_, query_, status_);
  return snapshot;
}

void ServiceView::StartOrStop() {
  if (calls_->OrderUnderWay()) return;  // its button is disabled meanwhile
  // What the button shows is what it does: the state decided at the last refresh, the one the window
  // draws, never a newer answer of the manager's that the window has not shown.
  switch (state_) {
    case ServiceViewState::kRunning:
    case ServiceViewState::kNotResponding:
      // "Parar": a service already paused (its status late) is left as it is.
      if (query_.state != ServiceRunState::kPaused) calls_->Send(ServiceOrder::kPause);
      return;
    case ServiceViewState::kPaused:
      calls_->Send(ServiceOrder::kContinue);
      return;
    case ServiceViewState::kStopped:
      calls_->Send(ServiceOrder::kStart);
      return;
    default:
      return;  // starting, changing state or out of reach: the button is disabled then
  }
}

void ServiceView::SettingsSaved() {
  if (TakesSettingsChange(query_.state)) {
    calls_->Send(ServiceOrder::kSettingsChanged);
    return;
  }
  settings_to_tell_ = query_.state == ServiceRunState::kStartPending;
}

std::vector<ServiceMessage> ServiceView::TakeNewMessages() {
  std::vector<ServiceMessage> fresh;
  if (!status_) return fresh;
  if (status_->process_id != messages_process_) {
    // Another run of the service numbers its messages from 1 again.
    messages_process_ = status_->process_id;
    last_message_shown_ = 0;
  }
  for (const ServiceMessage& message : status_->messages) {
    if (message.number <= last_message_shown_) continue;
    last_message_shown_ = message.number;
    if (message.when >= started_) fresh.push_back(message);
  }
  return fresh;
}

void ServiceView::DeliverNewMessages(UserNotifier& notifier) {
  for (const ServiceMessage& message : TakeNewMessages()) {
    if (message.kind == ServiceMessage::Kind::kError) {
      notifier.ShowError(message.text);
    } else {
      notifier.ShowWarning(message.text);
    }
  }
}

}  // namespace vigilato
