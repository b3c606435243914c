#include "app/worker_connection.h"

#include <exception>
#include <string>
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

bool ConnectWorker(TThreadMonitoraPreco& worker, TDM& dm) {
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
  // A connection the end of the session cut short (a dialog on its way was ended) is no error.
  if (!worker.Finished()) GravaLog(kDMConectarLogPrefix + failure);
  CloseQuietly(dm);
  return false;
}

bool EditSettingsAndReconnect(TSettings& settings, TThreadMonitoraPreco& worker, TDM& dm) {
  bool confirmed = false;
  try {
    confirmed = settings.EditParams();
    if (confirmed) settings.LoadParams();
  } catch (...) {
    ConnectWorker(worker, dm);
    throw;
  }
  ConnectWorker(worker, dm);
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
        RunReportingErrorsTo([&] { EditSettingsAndReconnect(settings, control.Worker(), dm); }, report);
        if (after) RunReportingErrorsTo(after, report);
      });
}

WorkingHostSetter WorkingHostSetterFor(TThreadMonitoraPreco* worker) {
  return [worker](const std::string& host) {
    if (worker != nullptr) worker->SetNomHostTrabalho(host);
  };
}

}  // namespace vigilato
