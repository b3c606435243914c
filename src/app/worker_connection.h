// Connecting the monitoring worker from the main thread while it is paused: at start-up and after the
// configuration dialog. A database that does not answer is no reason to stop the program: the failure
// goes to the monitor log and the connection is left closed, so the worker's next step reconnects by
// itself under its failure back-off.
#pragma once

#include <functional>
#include <string>

#include "app/config_form.h"

namespace vigilato {

class TDM;
class TSettings;
class TThreadMonitoraPreco;
class WorkerControl;

// The monitor log's prefix for a failed connection of the worker.
inline constexpr const char* kDMConectarLogPrefix = "Erro DMConectar: ";

// Closes the database; a failed commit on the way is dropped (the attachment goes all the same).
void CloseQuietly(TDM& dm);

// Runs the worker's DMConectar (the settings' alias and the host's parameters). True when it ended
// without error; false at once, doing nothing, when the worker has ended (the session ends). Otherwise the
// error is logged and the connection closed, so that no half-loaded set of parameters is used over an open
// connection. Never raises.
bool ConnectWorker(TThreadMonitoraPreco& worker, TDM& dm);

// ConnectWorker on a thread of its own while `serve_events` serves the main thread's events, so that a
// database server that does not answer (a server PC switched off: tens of seconds of TCP retries, up to
// the client's connection time-out) does not leave the end of the session unanswered. Once the worker
// has ended (the session ends) nothing more is served and the call waits for the connection to be let
// go. Without `serve_events`, ConnectWorker as it is.
bool ConnectWorkerServingEvents(TThreadMonitoraPreco& worker, TDM& dm,
                                const std::function<void()>& serve_events);

// True while ConnectWorker is opening the database on some thread: whoever ends the session leaves the
// database to that thread then.
bool WorkerConnectionUnderWay();

// The configuration dialog as the desktop runs it, with the worker paused: the settings' EditParams and,
// when the user confirmed, the settings read back from their file. Then, confirmed, cancelled or failed,
// the worker is connected to the saved settings' alias and loads that host's identity (token, company
// code, default customer and payment form, price type): the dialog may have reconnected the database to
// an alias that was not kept and set a working host without its identity. True when the user confirmed;
// an error of the dialog passes on once the worker is connected.
// The reconnection serves the main thread's events meanwhile where `serve_events` is given.
bool EditSettingsAndReconnect(TSettings& settings, TThreadMonitoraPreco& worker, TDM& dm,
                              const std::function<void()>& serve_events = {});

// The settings command of the main window and the tray: once the worker waits at its gate, the
// configuration dialog and the worker's reconnection (EditSettingsAndReconnect), then the worker goes on
// if it was running. The reconnection serves events through the control's event server. An error goes
// to `report`; `after` runs once the dialog is over, also after a
// cancel or an error (the window refreshes what it shows). False, and nothing done, while an earlier
// command still waits for the gate.
bool OpenSettingsWhilePaused(WorkerControl& control, TSettings& settings, TDM& dm,
                             std::function<void(const std::string&)> report,
                             std::function<void()> after = {});

// The host the configuration dialog connects for becomes the worker's working host. On a first start the
// dialog runs before the worker exists (`worker` null); the worker then takes the host from the settings
// when it connects.
WorkingHostSetter WorkingHostSetterFor(TThreadMonitoraPreco* worker);

// What start-up does once the worker has tried to connect.
enum class StartupOutcome {
  kMonitor,        // connected: the worker runs and the window stays hidden
  kMonitorWhenUp,  // the database did not answer: the window says so, and the worker runs and keeps trying
  kWaitForUser,    // the alias is not configured, or the connection is closed all the same: the window
                   // says so, and the worker waits paused for the user
};

StartupOutcome DecideStartup(bool connect_succeeded, bool connected, bool alias_configured);

}  // namespace vigilato
