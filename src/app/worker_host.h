// What every host of the one monitoring worker does with it, with no UI toolkit: the desktop program
// (DesktopSession), vigilato-headless and the service. WorkerHost owns the worker and what it works on
// (the database module, the settings, the status board) and runs the steps of its life that are the same
// for every host: made in order at start-up, connected, the settings read again on a reload, stopped and
// released at the end. UnattendedHost runs that whole life for a host with no window: no dialog is ever
// shown, and pause, continue and reload come as requests from any thread (a signal, the service control
// manager's handler) that the host's own thread serves.
//
// Start-up, in order: the database module (closed), the settings (read from their file), the worker
// (paused; its reports fill the status board), the worker activated and asked to run, its connection
// (DMConectar while the worker is held at its gate, on a thread of its own for the unattended hosts: a
// database that does not answer is logged and the worker reconnects by itself under its failure
// back-off), then the worker goes on. A reload ("re-read Vigilato.ini
// and the station's identity, as after the configuration dialog") waits until the worker is at its gate,
// reads the settings file again, connects the worker to the alias it names and loads that host's identity,
// then lets the worker go on if it was running. The end stops the worker at its gate (a running step
// finished, or cut short when the system waits only seconds), closes the database and logs the end.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/worker_control.h"
#include "app/worker_status.h"
#include "config/settings.h"

namespace vigilato {

class TDM;
class TThreadMonitoraPreco;
class WorkerGuard;

// The monitor log's lines of the unattended hosts.
inline constexpr const char* kSettingsReloadedLogLine =
    "Configurações relidas: Vigilato.ini e identidade do posto carregadas novamente";
inline constexpr const char* kSettingsReloadFailedLogPrefix = "Erro ao reler as configurações: ";
// Logged when an end with a time limit went ahead without the worker, still busy in a call that cannot be
// cut short (a connection being opened to a server that does not answer).
inline constexpr const char* kWorkerLeftAtEndLogLine =
    "O monitor não terminou a tempo: o programa termina sem esperar por ele";

// How long an end the system waits for (the end of the session, a service's stop) waits for the worker,
// its step cut short: Windows gives a program at log-off, and a service at shut-down, only seconds.
inline constexpr std::chrono::milliseconds kEndWaitLimit{3000};

class WorkerHost {
 public:
  // Empty paths: Vigilato.ini beside the executable, Cortessa.ini in the Windows folder.
  WorkerHost(std::filesystem::path settings_file, std::filesystem::path alias_file);
  // Stops a worker still running (its step cut short) and releases the rest, in the reverse of start-up.
  ~WorkerHost();
  WorkerHost(const WorkerHost&) = delete;
  WorkerHost& operator=(const WorkerHost&) = delete;

  // Start-up's steps, in this order (the desktop runs its dialogs between them).
  TDM& MakeDatabaseModule();
  // On a first start (no settings file yet) `first_start_dialog` runs inside (none: the defaults stay).
  TSettings& MakeSettings(TSettings::EditDialog first_start_dialog = {});
  // The worker, paused; its reports fill the status board.
  TThreadMonitoraPreco& MakeWorker();
  // The worker's DMConectar while it is paused, the connection then recorded on the status board. True
  // when it ended without error; a failure is logged and the connection left closed (ConnectWorker).
  // With `serve_events`, the connection is opened on a thread of its own while this one serves them
  // (ConnectWorkerServingEvents).
  bool ConnectWorker(const std::function<void()>& serve_events = {});

  // The end: calls into the database end at once and none opens it again (the system waits only seconds).
  void EndDatabaseCallsNow();
  // Stops the worker (the first request counts) and waits for it, calling `serve_events` meanwhile (a
  // worker may be waiting for the main thread to show it a message), until it has ended or `deadline`
  // passes; whether it has ended. `cut_step_short`: a running step is cut short (StopNow).
  bool StopWorker(bool cut_step_short, const std::function<void()>& serve_events,
                  std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
  // Closes the database; a failure on the way is dropped (the attachment goes all the same).
  void CloseDatabase();
  // Whether the worker still answers (a service manager's watchdog is fed on it): its thread lives, and
  // no step of it has gone on for longer than `step_limit` (waiting at its gate or between cycles counts).
  bool WorkerAnswers(std::chrono::steady_clock::duration step_limit) const;
  // Releases the database module (the worker stopped first).
  void ReleaseDatabase();

  // The instances; null before start-up made them (DM also after ReleaseDatabase).
  TDM* DM() const { return dm_.get(); }
  TSettings* Settings() const { return settings_.get(); }
  TThreadMonitoraPreco* Worker() const { return worker_.get(); }
  const std::filesystem::path& SettingsFile() const { return settings_file_; }
  const std::filesystem::path& AliasFile() const { return alias_file_; }
  WorkerStatusBoard& Status() { return status_; }
  const WorkerStatusBoard& Status() const { return status_; }

 private:
  std::filesystem::path settings_file_;
  std::filesystem::path alias_file_;
  // Declared so that destruction runs in the reverse of start-up: nothing outlives what it uses.
  WorkerStatusBoard status_;
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TSettings> settings_;
  std::unique_ptr<TThreadMonitoraPreco> worker_;
  // Stops the worker and waits for it, off the thread that serves the events.
  std::thread stopper_;
  // When the step under way began (the steady clock's count), or 0 between steps.
  std::atomic<std::chrono::steady_clock::rep> step_began_{0};
};

// Whether this process may run the worker: the worker guard its host took (platform/worker_guard.h),
// if any, is not held by another process. Otherwise why not, in the program's words.
std::string WhyWorkerMayNotRun();

// The whole life of the worker for a host with no window. Its thread never waits on the database: the
// start-up's connection and a reload's (the settings read again, the attach, the identity's queries) run
// on a thread of their own while the worker is held at its gate, so pause, continue and the end are
// answered at once whatever the database does; the end cuts them short as it cuts the worker's own calls.
class UnattendedHost {
 public:
  enum class StartResult {
    kMonitoring,          // the worker runs, connected
    kWaitingForDatabase,  // the worker runs and keeps trying to connect (logged)
    kRefused,             // another process runs the station's worker: nothing was started
    kConnecting,          // Begin: the worker is to run once its connection has been tried
  };

  // `guard`: the worker guard this host took, which it keeps for its life; empty paths as for WorkerHost.
  UnattendedHost(const WorkerGuard& guard, std::filesystem::path settings_file = {},
                 std::filesystem::path alias_file = {});
  // Ends as End does, then waits for a connection still being opened (the process ends without
  // destroying the host where that must not be waited for).
  ~UnattendedHost();
  UnattendedHost(const UnattendedHost&) = delete;
  UnattendedHost& operator=(const UnattendedHost&) = delete;

  // Start-up on the host's thread, without waiting for the database: the settings read, the worker
  // made and asked to run, its connection opened on a thread of its own (the worker held at its gate
  // until it has been tried; a database that does not answer is logged and retried by the worker).
  // kConnecting, or kRefused when the guard is held elsewhere: nothing is made then, and Begin may be
  // called again once the guard has been taken. An error other than the database's (a settings file that
  // cannot be read, say) passes on.
  StartResult Begin();
  // Begin, then serves the host until the connection has been tried: kMonitoring, kWaitingForDatabase
  // or kRefused.
  StartResult Start();

  // Requests from any thread; the host's thread carries them out in Serve, in the order asked.
  void RequestPause();
  void RequestContinue();
  void RequestReload();
  // Wakes Serve (the end was asked for).
  void Wake();

  // On the host's thread: carries out the requests and the worker's reports as they come, for up to
  // `up_to`; returns early once one was served.
  void Serve(std::chrono::milliseconds up_to);

  // The worker's state as the host's thread last saw it (as the desktop's window shows it).
  WorkerControl::State CurrentState() const;
  // The last word of pause and continue: run (also while a connection holds the worker at its gate).
  bool RunWanted() const;
  // True while the start-up's connection has not been tried yet.
  bool ConnectionPending() const { return connection_pending_; }
  // True when a reload is asked for and not yet done (waiting for the gate, or connecting).
  bool ReloadPending() const;
  // True when the worker's thread has ended (only the end does that).
  bool WorkerEnded() const;

  // The orderly end, once, on the host's thread: the worker stopped (its step cut short when
  // `cut_step_short`), a connection under way cut short too, the database closed, then `log_line`
  // written to the monitor log. True when the worker and the connection ended. With a `deadline`,
  // whichever is still busy then is left and false returned: kWorkerLeftAtEndLogLine is logged before
  // `log_line`, and the database is left to them. The process must then end without destroying the
  // host, whose destructor would wait for them.
  bool End(bool cut_step_short, const std::string& log_line,
           std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

  WorkerHost& Host() { return host_; }
  const WorkerHost& Host() const { return host_; }

 private:
  // What a connection on the attacher's thread came to.
  struct AttachOutcome {
    bool reread_settings = false;
    std::string settings_error;  // the settings file could not be read: nothing was connected
    bool connected = false;
  };

  void Post(std::function<void()> call);
  void StartReload();
  // The settings read again (when `reread_settings`) and the worker connected, on the attacher's
  // thread; `done` then runs on the host's thread.
  void Attach(bool reread_settings, std::function<void()> done);
  void FinishAttach(const AttachOutcome& outcome);
  bool WaitForAttach(std::optional<std::chrono::steady_clock::time_point> deadline) const;

  const WorkerGuard& guard_;
  WorkerHost host_;
  std::unique_ptr<WorkerControl> control_;
  mutable std::mutex queue_lock_;
  std::condition_variable queue_changed_;
  std::deque<std::function<void()>> queue_;
  std::thread attacher_;
  std::atomic<bool> attaching_{false};
  bool connection_pending_ = false;
  bool start_connected_ = false;
  // Reloads: asked for (any thread), and the number asked for when the last one done read the file.
  std::atomic<std::uint64_t> reloads_asked_{0};
  std::atomic<std::uint64_t> reloads_done_{0};
  std::uint64_t reload_reading_ = 0;  // host's thread: reloads_asked_ when the running one started
  bool reload_waiting_ = false;       // host's thread: a reload waits for the worker's gate
  bool reload_queued_ = false;        // host's thread: a reload waits for other work at the gate
  bool ended_ = false;
};

}  // namespace vigilato
