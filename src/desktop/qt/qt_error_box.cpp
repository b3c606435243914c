// The error box the model declares, drawn by Qt.
#include "app/error_box.h"

#include <QMessageBox>
#include <QString>

namespace vigilato {

void ShowErrorBox(const std::string& message) {
  QMessageBox::critical(nullptr, QString::fromLatin1(kErrorBoxTitle), QString::fromStdString(message));
}

}  // namespace vigilato
