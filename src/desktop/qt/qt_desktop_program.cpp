#include "desktop/qt/qt_desktop_program.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <chrono>
#include <thread>
#include <utility>

#include "config/settings.h"
#include "data/database_module.h"
#include "desktop/qt/config_dialog.h"
#include "desktop/qt/main_window.h"
#include "desktop/qt/qt_worker_control.h"
#include "desktop/qt/tray_module.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/termination_signals.h"

namespace vigilato::qt_shell {
namespace {

DesktopProgram* current_program = nullptr;

}  // namespace

DesktopProgram::DesktopProgram(DesktopProgramOptions options)
    : options_(std::move(options)), session_(*this, options_.settings_file, options_.alias_file) {
  current_program = this;
}

DesktopProgram::~DesktopProgram() {
  Shutdown();
  if (current_program == this) current_program = nullptr;
}

DesktopProgram* DesktopProgram::Current() { return current_program; }

bool DesktopProgram::Start() { return session_.Start(); }

void DesktopProgram::Shutdown() { session_.Shutdown(); }

vigilato::WorkerControl& DesktopProgram::MakeMainWindow(TDM& dm, TSettings& settings,
                                                        TThreadMonitoraPreco& worker) {
  worker_control_ = std::make_unique<QtWorkerControl>(worker);
  frm_principal_ = std::make_unique<TFrmPrincipal>(nullptr, *worker_control_, dm, settings);
  frm_principal_->SetStatusSource([this] { return session_.Status().Snapshot(); });
  frm_principal_->hide();
  return worker_control_->Model();
}

void DesktopProgram::PutTrayUp() {
  dm_thread_ = std::make_unique<TDMThread>(nullptr, *frm_principal_, *worker_control_, *session_.Settings(),
                                           *session_.DM());
  dm_thread_->SetStatusSource([this] { return session_.Status().Snapshot(); });
}

void DesktopProgram::ShowMainWindow() {
  // Hiding first makes the window refresh its labels and buttons.
  frm_principal_->hide();
  frm_principal_->show();
}

bool DesktopProgram::RunConfigDialog(TSettings& settings, TDM& dm, TThreadMonitoraPreco* worker) {
  if (!options_.edit_params) return false;
  return options_.edit_params(settings, dm, worker);
}

void DesktopProgram::ReportError(const std::string& text) {
  if (options_.show_startup_error) options_.show_startup_error(text);
}

void DesktopProgram::ReleaseViews() {
  dm_thread_.reset();
  frm_principal_.reset();
  worker_control_.reset();
}

void DesktopProgram::ServeEventsBriefly() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

}  // namespace vigilato::qt_shell
