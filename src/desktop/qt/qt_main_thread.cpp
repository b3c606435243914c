/*
 * Compares the calling thread with the application object's thread, then either calls the work in
 * place or queues it there and blocks.
 */
#include "desktop/qt/qt_main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>
#include <stdexcept>

namespace vigilato::qt_shell {

bool OnMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void RunOnMainThreadAndWait(const std::function<void()>& work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) throw std::logic_error("RunOnMainThreadAndWait: no application object");
  // A blocking queued call to the caller's own thread would deadlock, so this case is handled
  // first.
  if (OnMainThread()) {
    work();
    return;
  }
  // The exception cannot cross the event loop, so it is carried back by hand.
  std::exception_ptr error;
  // Capturing by reference works because the caller's stack frame stays until the call returns.
  QMetaObject::invokeMethod(
      app,
      [&work, &error] {
        try {
          work();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

}  // namespace vigilato::qt_shell
