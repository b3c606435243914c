// A picture drawn from an SVG resource, optionally clickable: the stand-in for the form images and
// image buttons of the program's dialogs. It never takes the keyboard focus.
#pragma once

#include <QString>
#include <QSvgRenderer>
#include <QWidget>

namespace vigilato::qt_shell {

class PictureWidget : public QWidget {
  Q_OBJECT

 public:
  enum class Placement {
    Centred,       // natural size, centred in the widget
    Stretched,     // fills the widget
    Proportional,  // as large as fits, aspect ratio kept, centred
  };

  PictureWidget(const QString& resource, Placement placement, QWidget* parent = nullptr);

  // The picture's own size, as its resource declares it.
  QSize PictureSize() const;
  QString Resource() const { return resource_; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRectF PictureRect() const;

  QString resource_;
  Placement placement_;
  QSvgRenderer renderer_;
  bool pressed_ = false;
};

}  // namespace vigilato::qt_shell
