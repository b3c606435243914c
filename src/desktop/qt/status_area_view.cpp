#include "desktop/qt/status_area_view.h"

#include <QDesktopServices>
#include <QFont>
#include <QUrl>

#include "app/main_window_refresh.h"

namespace vigilato::qt_shell {
namespace {

constexpr int kLineHeight = 16;
constexpr int kCaptionWidth = 132;
constexpr int kValueWidth = 301;

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

StatusAreaView::StatusAreaView(QWidget* parent)
    : QWidget(parent),
      open_log_folder_(new QPushButton(QString::fromUtf8(StatusAreaContent::kOpenLogFolder), this)) {
  connect(open_log_folder_, &QPushButton::clicked, this, [this] {
    // The folder may not exist yet when nothing has been logged; opening it then does nothing.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(log_folder_.u16string())));
  });
}

void StatusAreaView::EnsureLines(std::size_t count) {
  QFont bold = font();
  bold.setBold(true);
  while (values_.size() < count) {
    const int top = static_cast<int>(values_.size()) * kLineHeight;
    auto* caption = new QLabel(this);
    caption->setFont(bold);
    caption->setGeometry(0, top, kCaptionWidth, kLineHeight);
    auto* value = new QLabel(this);
    value->setGeometry(kCaptionWidth, top, kValueWidth, kLineHeight);
    captions_.push_back(caption);
    values_.push_back(value);
  }
  const int button_top = static_cast<int>(count) * kLineHeight + 4;
  open_log_folder_->setGeometry(kCaptionWidth, button_top, 105, 25);
  setFixedSize(kCaptionWidth + kValueWidth, button_top + 25);
}

void StatusAreaView::Show(const StatusAreaContent& content) {
  EnsureLines(content.lines.size());
  for (std::size_t i = 0; i < content.lines.size(); ++i) {
    const StatusAreaLine& line = content.lines[i];
    captions_[i]->setText(FromUtf8(line.caption));
    // Where the font is wider than the program's own, a value may still not fit: it is cut to the label,
    // and the whole text goes on hover too.
    const QString value = FromUtf8(line.value);
    const QString shown = values_[i]->fontMetrics().elidedText(value, Qt::ElideRight, kValueWidth);
    values_[i]->setText(shown);
    values_[i]->setToolTip(FromUtf8(StatusValueHover(line, shown != value)));
  }
  log_folder_ = content.log_folder;
}

}  // namespace vigilato::qt_shell
