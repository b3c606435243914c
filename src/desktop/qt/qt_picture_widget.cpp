/*
 * Renders an SVG into a rectangle chosen by the placement and turns mouse presses and releases
 * into the clicked signal.
 */
#include "desktop/qt/qt_picture_widget.h"

#include <QMouseEvent>
#include <QPainter>

namespace vigilato::qt_shell {

PictureWidget::PictureWidget(const QString& resource, Placement placement, QWidget* parent)
    : QWidget(parent), resource_(resource), placement_(placement), renderer_(resource) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  resize(PictureSize());
}

QSize PictureWidget::PictureSize() const { return renderer_.defaultSize(); }

QRectF PictureWidget::PictureRect() const {
  const QSizeF picture = PictureSize();
  const QRectF area = rect();
  switch (placement_) {
    case Placement::Stretched:
      return area;
    case Placement::Proportional: {
      // A 100 x 50 picture in a 60 x 60 widget is scaled to 60 x 30 and starts at (0, 15).
      const QSizeF fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
      return QRectF(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    }
    case Placement::Centred:
    default:
      return QRectF(area.center() - QPointF(picture.width() / 2, picture.height() / 2), picture);
  }
}

void PictureWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer_.render(&painter, PictureRect());
}

// A click is a press and a release of the left button over the widget, as with any button.
void PictureWidget::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Dragging off the widget before releasing cancels the click.
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  // Emitted last, with pressed_ already reset, so a handler may end the dialog or run a nested
  // event loop without finding a press still pending.
  if (click) emit clicked();
}

}  // namespace vigilato::qt_shell
