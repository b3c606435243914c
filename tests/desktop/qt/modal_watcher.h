// Acting on modal dialogs that a test opens with exec(): a watcher polls the event loop until the
// expected modal widget is active, then runs the test's action on it (typically sending a key).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace vigilato::test {

// Waits for an active modal widget that `matches` accepts and runs `action` on it once. If none appears
// within ten seconds, the active modal widget (if any) is rejected so that the test cannot hang, and
// `timed_out` (when given) is set. When a check inside `action` fails, the dialog is rejected. Deleting
// the returned timer ends the watch early.
inline QPointer<QTimer> WhenModal(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> action,
                                  bool* timed_out = nullptr) {
  auto* poll = new QTimer(qApp);
  QElapsedTimer clock;
  clock.start();
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, matches, action, timed_out] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible() && matches(modal)) {
      poll->stop();
      poll->deleteLater();
      const QPointer<QWidget> watched = modal;
      action(modal);
      // A failed check inside the action returns early; close the dialog so the test ends and reports.
      if (QTest::currentTestFailed() && watched != nullptr && watched->isVisible()) {
        if (auto* dialog = qobject_cast<QDialog*>(watched.data())) dialog->reject();
      }
      return;
    }
    if (clock.elapsed() > 10000) {
      poll->stop();
      poll->deleteLater();
      if (timed_out != nullptr) *timed_out = true;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      } else if (modal != nullptr) {
        modal->close();
      }
    }
  });
  poll->start();
  return poll;
}

// The same for a modal widget of class T.
template <typename T>
QPointer<QTimer> WhenModalOf(std::function<void(T*)> action, bool* timed_out = nullptr) {
  return WhenModal([](QWidget* widget) { return qobject_cast<T*>(widget) != nullptr; },
                   [action](QWidget* widget) { action(qobject_cast<T*>(widget)); }, timed_out);
}

// The offscreen platform says so each time a dialog asks for something it cannot do (raise a window,
// size hints for a window manager); this drops those warnings and passes every other message on.
inline void SilenceOffscreenRaiseWarning() {
  static QtMessageHandler previous = nullptr;
  previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.startsWith(QLatin1String("This plugin does not support "))) return;
        if (previous != nullptr) previous(type, context, text);
      });
}

}  // namespace vigilato::test
