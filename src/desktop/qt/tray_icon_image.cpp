/*
 * Renders one SVG drawing into an icon with a bitmap for each size in kTrayIconSizes, adding a
 * coloured dot when a state is given; both TrayIconImage overloads go through RenderTrayIcon.
 */
#include "desktop/qt/tray_icon_image.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <optional>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper stands outside
// vigilato::qt_shell.
static void RegisterTrayIconResources() { Q_INIT_RESOURCE(tray_icon); }

namespace vigilato::qt_shell {

namespace {

QIcon RenderTrayIcon(const std::optional<QColor>& badge) {
  RegisterTrayIconResources();
  QSvgRenderer drawing(QStringLiteral(":/tray/tray_icon.svg"));
  QIcon icon;
  for (const int size : kTrayIconSizes) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawing.render(&painter);
    if (badge) {
      // A dot of about two fifths of the icon, ringed in white so it reads on any drawing behind it.
      const double diameter = size * 0.42;
      // At 16 pixels the dot is 6.72 wide and spans 8.78 to 15.5, so the outer half of its 1-pixel
      // ring ends at the image's edge.
      const QRectF dot(size - diameter - 0.5, size - diameter - 0.5, diameter, diameter);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(Qt::white, std::max(1.0, size / 24.0)));
      painter.setBrush(*badge);
      painter.drawEllipse(dot);
    }
    painter.end();
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

QColor BadgeColour(TrayIconState state) {
  switch (state) {
    case TrayIconState::Running:
      return QColor(0, 160, 60);
    case TrayIconState::Paused:
      return QColor(140, 140, 140);
    case TrayIconState::Failing:
      return QColor(220, 30, 30);
  }
  // Reached only by a value that matches no enumerator; it looks like Paused.
  return QColor(140, 140, 140);
}

}  // namespace

QIcon TrayIconImage() { return RenderTrayIcon(std::nullopt); }

QIcon TrayIconImage(TrayIconState state) { return RenderTrayIcon(BadgeColour(state)); }

}  // namespace vigilato::qt_shell
