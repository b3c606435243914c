// The desktop program as the view and control of the Windows service that runs the station's worker,
// with no UI toolkit. The manager is never asked on the window's thread (app/service_calls.h): each
// refresh asks it anew on the calls' thread and shows its latest answer; the controls are sent there too
// and their refusals taken when they come. It reads the service's state from the service control manager and
// what the worker has been doing from the status file the service publishes (app/service_status_file.h), and
// tells the shells what to show: the state in the program's words, the status area's figures, the Start/Stop
// button
// ("Parar" pauses the service, "Iniciar" continues it or starts it when stopped) and the messages the
// service had for the user, each shown once. The settings dialog stays the desktop's: saved, the service
// is told to read them again (PARAMCHANGE).
//
// A status file that cannot be read whole (being replaced, cut short, not there yet) leaves the last one
// read in place; one written by an earlier run of the service (another process) is not shown; one that
// has not been rewritten for a while means the service no longer answers.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/desktop_content.h"
#include "app/service_calls.h"
#include "app/service_status_file.h"
#include "app/worker_control.h"
#include "app/worker_host.h"
#include "app/worker_status.h"
#include "platform/service_control.h"
#include "platform/user_notifier.h"

namespace vigilato {

enum class ServiceViewState {
  kNotInstalled,
  kUnreachable,  // installed, its state not readable
  kStarting,     // start pending, or running with no status of its own yet, or an automatic start to come
  kRunning,
  kPausing,
  kPaused,
  kContinuing,
  kStopping,
  kStopped,
  kNotResponding,  // running, but its status has not been rewritten for kServiceStatusStaleAfter
};

// A status not rewritten for this long (on the steady clock), of a running service, is no longer believed.
inline constexpr std::chrono::seconds kServiceStatusStaleAfter{30};

// `rewritten_lately`: the status has been rewritten (its sequence changed) within kServiceStatusStaleAfter
// on the desktop's steady clock.
ServiceViewState DecideServiceViewState(const ServiceQuery& query, const std::optional<ServiceStatus>& status,
                                        WorkerStatusSnapshot::Time now, bool rewritten_lately);

// Said when the manager refused "Parar"/"Iniciar"; the reason follows.
inline constexpr const char* kServiceRefusedPrefix = "O servi\u00e7o n\u00e3o atendeu: ";

// The state in the program's words, as the window's "Monitoramento:" line and the tray's hint tell it.
std::string ServiceStateText(ServiceViewState state, const ServiceQuery& query,
                             const std::optional<ServiceStatus>& status);

// The Start/Stop button and the settings button over the service: "Parar" while it runs, "Iniciar" while
// it is paused or stopped, neither while it changes state; the settings always (the file is the desktop's
// to write, and the service is told).
void DescribeServiceButtons(ServiceViewState state, MainWindowContent& content);

// The worker's state as the window and the tray draw it (icon, "Monitorando" or "Pausado").
WorkerControl::State WorkerStateShown(ServiceViewState state);

// Whether the window opens at start-up: where the service needs the user (stopped, not answering, out of
// reach), not while it runs, pauses or is still starting.
bool ShowWindowAtStart(ServiceViewState state);

class ServiceView {
 public:
  using Time = WorkerStatusSnapshot::Time;
  using SteadyTime = std::chrono::steady_clock::time_point;

  // `started`: the desktop's start; messages the service wrote before it were meant for nobody here.
  // `end_wait_limit`: how long the view's end waits for a call of the manager's under way.
  ServiceView(ServiceControl& control, std::filesystem::path status_file, Time started,
              std::chrono::milliseconds end_wait_limit = kEndWaitLimit);

  // Called on another thread when the manager has answered: the shell refreshes on its own thread then.
  void OnAnswer(std::function<void()> answered) { calls_->SetAnswered(std::move(answered)); }
  // Takes what the manager has answered since the last refresh (shown from now on), reads the status
  // file again and asks the manager anew (its answer comes later); `steady_now` times how long the
  // status has not changed. Never waits on the manager.
  void Refresh(Time now, SteadyTime steady_now = std::chrono::steady_clock::now());
  // Waits at most `limit` until no call to the manager waits or is under way; whether none is left.
  bool WaitForManager(std::chrono::milliseconds limit) const { return calls_->WaitUntilIdle(limit); }
  // The manager has answered at least once.
  bool Answered() const { return answered_; }

  ServiceViewState State() const { return state_; }
  WorkerControl::State WorkerState() const { return WorkerStateShown(state_); }
  // The status area's figures, the state's text in place of the worker's.
  WorkerStatusSnapshot Snapshot() const;
  // The database as the running service last saw it; a service that does not run connects nothing.
  bool Connected() const { return Snapshot().connected.value_or(false); }
  // As the state says, but no button while an order is on its way to the manager.
  void DescribeButtons(MainWindowContent& content) const;
  // The service is gone from under the desktop: no longer installed, or disabled and stopped. The
  // desktop then runs the worker itself, as it would have at its start.
  bool ServiceGone() const;

  // "Parar"/"Iniciar" as the window shows them (the state of the last Refresh): pauses a running
  // service, continues a paused one, starts a stopped one; nothing while it starts or changes state, or
  // while an order is on its way. The manager's refusal comes with a later refresh (TakeRefusals).
  void StartOrStop();
  // The settings file was saved: the service reads it again (PARAMCHANGE). A service that does not run
  // reads the file when it starts anyway: nothing is sent then, and one still starting is told once a
  // refresh finds it running. A refusal comes with a later refresh (TakeRefusals).
  void SettingsSaved();
  // The manager's refusals of the orders sent, in the program's words, since the last call.
  std::vector<std::string> TakeRefusals() { return std::exchange(refusals_, {}); }

  // The messages the service wrote since the last call (and since the desktop started), oldest first.
  std::vector<ServiceMessage> TakeNewMessages();
  // Those messages shown to the user through `notifier` (the desktop's dialogs), each once.
  void DeliverNewMessages(UserNotifier& notifier);

 private:
  void TakeAnswers();

  std::filesystem::path status_file_;
  Time started_;
  ServiceQuery query_;
  std::optional<ServiceStatus> status_;
  // The last rewrite seen (the writer's process, sequence and time) and when, on the steady clock.
  std::optional<std::tuple<unsigned long, std::uint64_t, Time>> last_rewrite_;
  SteadyTime last_rewrite_seen_{};
  ServiceViewState state_ = ServiceViewState::kStarting;
  // Saved while the service was starting (it may have read the file already): told once it runs.
  bool settings_to_tell_ = false;
  bool answered_ = false;
  std::vector<std::string> refusals_;
  // The last message shown, by the process that wrote it and its number.
  unsigned long messages_process_ = 0;
  std::uint64_t last_message_shown_ = 0;
  // Last: it ends first, waiting for a call under way at most its limit.
  std::unique_ptr<ServiceCalls> calls_;
};

}  // namespace vigilato
