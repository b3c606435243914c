#include "app/worker_connection.h"

#include <atomic>
#include <exception>
#include <string>
#include <thread>
#include <utility>

#include "app/reporting_errors.h"
#include "app/worker_control.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "log/daily_log.h"
#include "monitor/thread_monitora_preco.h"

namespace vigilato {

void CloseQuietly(TDM& dm) {
  try {
    dm.Disconnect();
  } catch (const std::exception&) {
    // Closing lets go of the attachment even when its commit fails; the worker starts afresh.
  }
}

namespace {

std::atomic<int> connections_under_way{0};

// Counts a connection being opened for as long as it lives.
class ConnectionUnderWay {
 public:
  ConnectionUnderWay() { ++connections_under_way; }
  ~ConnectionUnderWay() { --connections_under_way; }
  ConnectionUnderWay(const ConnectionUnderWay&) = delete;
  ConnectionUnderWay& operator=(const ConnectionUnderWay&) = delete;
};

}  // namespace

bool WorkerConnectionUnderWay() { return connections_under_way > 0; }

bool ConnectWorker(TThreadMonitoraPreco& worker, TDM& dm) {
  const ConnectionUnderWay under_way;
  // The session is ending (a dialog that ran on the way was ended with it): the database stays closed.
  if (worker.Finished()) return false;
  std::string failure;
  try {
    worker.DMConectar();
    return true;
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "erro desconhecido";
  }
  // A connection the end cut short (a dialog on its way was ended, the database's calls ended) is no
  // error, and nothing is logged after the end's own line: the end ends the calls before it writes it.
  dm.ReportUnlessEnding([&] {
    if (!worker.Finished()) GravaLog(kDMConectarLogPrefix + failure);
  });
  CloseQuietly(dm);
  return false;
}

bool ConnectWorkerServingEvents(TThreadMonitoraPreco& worker, TDM& dm,
                                const std::function<void()>& serve_events) {
  if (!serve_events) return ConnectWorker(worker, dm);
  std::atomic<bool> done{false};
  bool succeeded = false;
  std::thread connector([&] {
    succeeded = ConnectWorker(worker, dm);
    done = true;
  });
  // Once the worker has ended the session is over: the loops are unwinding and nothing is to be served.
  while (!done && !worker.Finished()) serve_events();
  connector.join();
  return succeeded;
}

bool EditSettingsAndReconnect(TSettings& settings, TThreadMonitoraPreco& worker, TDM& dm,
                              const std::function<void()>& serve_events) {
  bool confirmed = false;
  try {
    confirmed = settings.EditParams();
    if (confirmed) settings.LoadParams();
  } catch (...) {
    ConnectWorkerServingEvents(worker, dm, serve_events);
    throw;
  }
  ConnectWorkerServingEvents(worker, dm, serve_events);
  return confirmed;
}

StartupOutcome DecideStartup(bool connect_succeeded, bool connected, bool alias_configured) {
  if (connect_succeeded) return connected ? StartupOutcome::kMonitor : StartupOutcome::kWaitForUser;
  return alias_configured ? StartupOutcome::kMonitorWhenUp : StartupOutcome::kWaitForUser;
}

bool OpenSettingsWhilePaused(WorkerControl& control, TSettings& settings, TDM& dm,
                             std::function<void(const std::string&)> report, std::function<void()> after) {
  return control.RunWhilePaused(
      [&control, &settings, &dm, report = std::move(report), after = std::move(after)] {
        RunReportingErrorsTo(
            [&] { EditSettingsAndReconnect(settings, control.Worker(), dm, control.EventServer()); }, report);
        if (after) RunReportingErrorsTo(after, report);
      });
}

WorkingHostSetter WorkingHostSetterFor(TThreadMonitoraPreco* worker) {
  return [worker](const std::string& host) {
    if (worker != nullptr) worker->SetNomHostTrabalho(host);
  };
}

}  // namespace vigilato
