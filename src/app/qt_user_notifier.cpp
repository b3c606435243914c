/*
 * Puts messages before the user: errors through the program's own message box, warnings through a
 * Qt box on the main thread.
 */
#include "app/qt_user_notifier.h"

#include <QMessageBox>
#include <QString>

#include "app/message_dialog.h"
#include "app/qt_main_thread.h"

namespace vigilato {

void QtUserNotifier::ShowError(const std::string& message) { ExibeMensagemErro(message); }

void QtUserNotifier::ShowWarning(const std::string& message) {
  // Capturing message by reference relies on this call waiting until the box is closed.
  RunOnMainThreadAndWait([&message] {
    QMessageBox::warning(nullptr, QStringLiteral("Aviso"), QString::fromStdString(message));
  });
}

}  // namespace vigilato
