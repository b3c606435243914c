#include "desktop/qt/qt_desktop_program.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include "app/worker_connection.h"
#include "config/alias_file.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "desktop/qt/config_dialog.h"
#include "desktop/qt/main_window.h"
#include "desktop/qt/qt_worker_control.h"
#include "desktop/qt/tray_module.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/termination_signals.h"

namespace vigilato {
namespace {

DesktopProgram* current_program = nullptr;

}  // namespace

EditParamsFunction ConfigDialogEditParams(std::filesystem::path alias_file) {
  return [alias_file = std::move(alias_file)](TSettings& settings, TDM& dm, TThreadMonitoraPreco* worker) {
    // On a first start the dialog runs before the worker exists; the worker then takes the host from
    // the settings when it connects.
    const WorkingHostSetter set_working_host = [worker](const std::string& host) {
      if (worker != nullptr) worker->SetNomHostTrabalho(host);
    };
    return EditParams(settings, dm, set_working_host, alias_file);
  };
}

DesktopProgram::DesktopProgram(DesktopProgramOptions options) : options_(std::move(options)) {
  if (options_.settings_file.empty()) options_.settings_file = TSettings::DefaultFileName();
  if (options_.alias_file.empty()) options_.alias_file = DefaultAliasFilePath();
  current_program = this;
}

DesktopProgram::~DesktopProgram() {
  Shutdown();
  if (current_program == this) current_program = nullptr;
}

DesktopProgram* DesktopProgram::Current() { return current_program; }

bool DesktopProgram::Start() {
  try {
    RunStartupSteps();
    return true;
  } catch (const std::exception& error) {
    if (options_.show_startup_error) options_.show_startup_error(error.what());
  } catch (...) {
    if (options_.show_startup_error) options_.show_startup_error("Erro desconhecido");
  }
  return false;
}

void DesktopProgram::RunStartupSteps() {
  dm_ = std::make_unique<TDM>(options_.alias_file);
  // On a first start (no settings file yet) the configuration dialog opens inside this constructor.
  settings_ = std::make_unique<TSettings>(options_.settings_file,
                                          [this](TSettings& settings) { return EditParams(settings); });
  worker_ = std::make_unique<TThreadMonitoraPreco>(*dm_, *settings_);
  worker_control_ = std::make_unique<QtWorkerControl>(*worker_);
  frm_principal_ = std::make_unique<TFrmPrincipal>(nullptr, *worker_control_, *dm_, *settings_);
  frm_principal_->hide();

  settings_->LoadParams();
  // A cancelled dialog is no error: start-up goes on with the settings as they are.
  if (!TDMThread::CheckConnection(*settings_)) settings_->EditParams();

  // The worker is still paused, so connecting here on the main thread overlaps none of its work. At
  // log-on the database server is often not up yet: that failure is logged and start-up goes on.
  const bool connect_succeeded = ConnectWorker(*worker_, *dm_);
  dm_thread_ = std::make_unique<TDMThread>(nullptr, *frm_principal_, *worker_control_, *settings_, *dm_);
  worker_->SetActive(true);
  const StartupOutcome outcome = DecideStartup(connect_succeeded, dm_->Connected(),
                                               IsAliasConfigured(settings_->AliasOrv(), options_.alias_file));
  // The worker reconnects by itself in its steps, under its failure back-off, until the database
  // answers; a missing alias needs the user, who may start the worker from the window.
  if (outcome != StartupOutcome::kWaitForUser) worker_control_->Resume();
  if (outcome != StartupOutcome::kMonitor) {
    // The user sees "Banco de dados Disconectado".
    frm_principal_->hide();
    frm_principal_->show();
  }
}

bool DesktopProgram::EditParams(TSettings& settings) {
  if (!options_.edit_params) return false;
  return options_.edit_params(settings, *dm_, worker_.get());
}

void DesktopProgram::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  // The tray and the window go first, so that no menu or button can start anything while the worker
  // stops; the worker control goes with them and drops any work still waiting for the gate.
  dm_thread_.reset();
  frm_principal_.reset();
  worker_control_.reset();
  StopWorker();
  dm_.reset();
}

void DesktopProgram::StopWorker() {
  if (!worker_) return;
  // A worker in the middle of a reconnection may be waiting for the main thread to show it a message;
  // it can only reach its gate once that is served, so the main thread keeps serving events while
  // another thread waits for the worker to end.
  std::thread stopper([worker = worker_.get()] { worker->Stop(); });
  while (!worker_->Finished()) {
    if (QCoreApplication::instance() != nullptr) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stopper.join();
}

int RunDesktopProgram(DesktopProgramOptions options) {
  DesktopProgram program(std::move(options));
  if (!program.Start()) return 1;
  // The window refuses every close request, so the end of the session must not wait for it: when the
  // session manager asks for the program's data, the program simply ends.
  const QMetaObject::Connection session_end = QObject::connect(
      qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager&) { QCoreApplication::quit(); });
  const QMetaObject::Connection quitting =
      QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&program] { program.Shutdown(); });
  // Put in place after start-up, so that the handlers replace the ones the database engine installs
  // when it is first used: a termination request then ends the program in order, database included.
  std::unique_ptr<QSocketNotifier> termination;
  if (const int descriptor = WatchTerminationSignals(); descriptor >= 0) {
    termination = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    QObject::connect(termination.get(), &QSocketNotifier::activated, qApp, [descriptor] {
      AcknowledgeTerminationSignal(descriptor);
      QCoreApplication::quit();
    });
  }
  const int exit_code = QCoreApplication::exec();
  QObject::disconnect(session_end);
  QObject::disconnect(quitting);
  return exit_code;
}

}  // namespace vigilato
