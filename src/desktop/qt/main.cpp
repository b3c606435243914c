// Vigilato: the resident price monitor of a fuel station. It has no command-line options; it runs until
// the session ends or it is terminated.
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <utility>

#include "app/desktop_session.h"
#include "app/error_box.h"
#include "config/alias_file.h"
#include "config/settings.h"
#include "desktop/qt/config_dialog.h"
#include "desktop/qt/qt_desktop_program.h"
#include "desktop/qt/qt_user_notifier.h"
#include "platform/single_instance.h"
#include "platform/user_notifier.h"
#include "platform/worker_guard.h"

int main(int argc, char* argv[]) {
  using namespace vigilato;
  using namespace vigilato::qt_shell;
  QApplication application(argc, argv);
  // Closing the window only hides it and dialogs come and go: the program lives on without windows.
  QApplication::setQuitOnLastWindowClosed(false);

  QtUserNotifier notifier;
  InstallUserNotifier(&notifier);

  const SingleInstanceGuard guard(TSettings::DefaultFileName().parent_path());
  if (guard.AnotherCopyRuns()) {
    QMessageBox::information(nullptr, QString::fromLatin1(kErrorBoxTitle),
                             QString::fromUtf8(kAlreadyRunningMessage));
    InstallUserNotifier(nullptr);
    return 0;
  }
  // One worker per station: held elsewhere, the program runs without one and its window says why.
  const WorkerGuard worker_guard;

  DesktopProgramOptions options;
  options.edit_params = ConfigDialogEditParams(DefaultAliasFilePath());
  options.show_startup_error = ShowErrorBox;
  const int exit_code = RunDesktopProgram(std::move(options));
  InstallUserNotifier(nullptr);
  return exit_code;
}
