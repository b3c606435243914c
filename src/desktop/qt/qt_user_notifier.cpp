/*
 * Passes errors to ExibeMensagemErro, which changes threads itself, and wraps warnings in
 * RunOnMainThreadAndWait here; either call returns after the box is closed.
 */
#include "desktop/qt/qt_user_notifier.h"

#include <QMessageBox>
#include <QString>

#include "desktop/qt/message_dialog.h"
#include "desktop/qt/qt_main_thread.h"

namespace vigilato::qt_shell {

void QtUserNotifier::ShowError(const std::string& message) { ExibeMensagemErro(message); }

void QtUserNotifier::ShowWarning(const std::string& message) {
  RunOnMainThreadAndWait([&message] {
    QMessageBox::warning(nullptr, QStringLiteral("Aviso"), QString::fromStdString(message));
  });
}

}  // namespace vigilato::qt_shell
