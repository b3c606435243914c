#include "desktop/qt/qt_worker_control.h"

#include <QMetaObject>
#include <utility>

namespace vigilato::qt_shell {

QtWorkerControl::QtWorkerControl(TThreadMonitoraPreco& worker, QObject* parent)
    : QObject(parent),
      // The queued call runs on the main thread; Qt drops it if this object is gone by then.
      control_(worker, [this](std::function<void()> call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
      }) {
  control_.SetStateListener([this] { emit StateChanged(); });
}

}  // namespace vigilato::qt_shell
