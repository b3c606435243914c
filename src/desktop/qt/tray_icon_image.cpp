#include "desktop/qt/tray_icon_image.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

static void RegisterTrayIconResources() { Q_INIT_RESOURCE(tray_icon); }

namespace vigilato {

QIcon TrayIconImage() {
  RegisterTrayIconResources();
  QSvgRenderer drawing(QStringLiteral(":/tray/tray_icon.svg"));
  QIcon icon;
  for (const int size : kTrayIconSizes) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawing.render(&painter);
    painter.end();
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace vigilato
