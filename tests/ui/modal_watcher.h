// Acting on modal dialogs that a test opens with exec(): a watcher polls the event loop until the
// expected modal widget is active, then runs the test's action on it (typically sending a key).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace vigilato::test {

// Waits for an active modal widget that `matches` accepts and runs `action` on it once. If none appears
// within ten seconds, the active modal widget (if any) is rejected so that the test cannot hang, and
// `timed_out` (when given) is set.
inline void WhenModal(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> action,
                      bool* timed_out = nullptr) {
  auto* poll = new QTimer(qApp);
  auto* clock = new QElapsedTimer;
  clock->start();
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, matches, action, timed_out] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible() && matches(modal)) {
      poll->stop();
      poll->deleteLater();
      delete clock;
      action(modal);
      return;
    }
    if (clock->elapsed() > 10000) {
      poll->stop();
      poll->deleteLater();
      delete clock;
      if (timed_out != nullptr) *timed_out = true;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      } else if (modal != nullptr) {
        modal->close();
      }
    }
  });
  poll->start();
}

// The same for a modal widget of class T.
template <typename T>
void WhenModalOf(std::function<void(T*)> action, bool* timed_out = nullptr) {
  WhenModal([](QWidget* widget) { return qobject_cast<T*>(widget) != nullptr; },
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
