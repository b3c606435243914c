#include "desktop/qt/message_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "desktop/qt/qt_main_thread.h"

// Resources of a static library are registered by hand; the call must stand outside any namespace.
static void RegisterMessagePictures() { Q_INIT_RESOURCE(message_pictures); }

namespace vigilato {
namespace {

// Module-level state shared by every dialog of the class: only one dialog shown by ExibeMensagemErro
// exists at a time.
TFrmCaixaDialogo* current_error_dialog = nullptr;
int tick_counter = 0;

constexpr int kButtonWidth = 256;
constexpr int kButtonHeight = 89;
constexpr int kNaoWidth = 130;
constexpr int kLogoWidth = 25;
constexpr int kLabelTop = 12;

// Designed distances to the bottom and right edges of the anchored buttons (negative: the picture's
// empty margin hangs over the edge).
constexpr int kOkBottomMargin = TFrmCaixaDialogo::kDesignedHeight - (73 + kButtonHeight);
constexpr int kNaoBottomMargin = TFrmCaixaDialogo::kDesignedHeight - (79 + kButtonHeight);
constexpr int kCancelarBottomMargin = TFrmCaixaDialogo::kDesignedHeight - (79 + kButtonHeight);
constexpr int kCancelarRightMargin = TFrmCaixaDialogo::kDesignedWidth - (259 + kButtonWidth);

// Messages may carry Windows line breaks; the label breaks lines at LF only.
QString WithPlainLineBreaks(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

TFrmCaixaDialogo::TFrmCaixaDialogo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  RegisterMessagePictures();
  setWindowTitle(QString());
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(235, 233, 237));
  setPalette(background);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::NoFocus);
  resize(kDesignedWidth, kDesignedHeight);

  ImgConfirmacao = MakePicture("confirmacao.svg", QRect(0, 7, 51, 45));
  ImgInformacao = MakePicture("informacao.svg", QRect(0, 8, 51, 45));
  ImgAviso = MakePicture("aviso.svg", QRect(0, 7, 40, 47));
  ImgErro = MakePicture("erro.svg", QRect(2, 7, 44, 44));
  ImgCancelar = MakePicture("botao_cancelar.svg", QRect(259, 79, kButtonWidth, kButtonHeight));

  lblMensagem = new QLabel(this);
  lblMensagem->setTextFormat(Qt::PlainText);  // a message is never markup
  QFont message_font(QStringLiteral("Tahoma"));
  message_font.setPixelSize(16);
  lblMensagem->setFont(message_font);
  lblMensagem->move(57, kLabelTop);
  lblMensagem->hide();

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TFrmCaixaDialogo::Timer1Timer);
  Timer1->start();

  ImgOK = MakePicture("botao_ok.svg", QRect(-3, 73, kButtonWidth, kButtonHeight));
  ImgNao = MakePicture("botao_nao.svg", QRect(197, 79, kNaoWidth, kButtonHeight));
  imgLogMeIN = new PictureWidget(QStringLiteral(":/pictures/visita_virtual.svg"),
                                 PictureWidget::Placement::Proportional, this);
  imgLogMeIN->setToolTip(QStringLiteral("LogMeIn - Visita Virtual"));
  imgLogMeIN->setCursor(Qt::PointingHandCursor);
  imgLogMeIN->hide();

  connect(ImgOK, &PictureWidget::clicked, this, &TFrmCaixaDialogo::ImgOKClick);
  connect(ImgCancelar, &PictureWidget::clicked, this, &TFrmCaixaDialogo::ImgCancelarClick);
  connect(ImgNao, &PictureWidget::clicked, this, &TFrmCaixaDialogo::ImgNaoClick);
  connect(imgLogMeIN, &PictureWidget::clicked, this, &TFrmCaixaDialogo::imgLogMeINClick);
  ApplyAnchors();
}

PictureWidget* TFrmCaixaDialogo::MakePicture(const char* resource, QRect geometry) {
  auto* picture = new PictureWidget(QStringLiteral(":/pictures/") + QLatin1String(resource),
                                    PictureWidget::Placement::Centred, this);
  picture->setGeometry(geometry);
  picture->hide();
  return picture;
}

void TFrmCaixaDialogo::PreparaMessageERRO(const QString& text) {
  Prepare(text, ImgErro, {ImgOK}, false, false);
}

void TFrmCaixaDialogo::PreparaMessageERROVisita(const QString& text) {
  Prepare(text, ImgErro, {ImgOK}, false, true);
}

void TFrmCaixaDialogo::PreparaMessageInformacao(const QString& text) {
  Prepare(text, ImgInformacao, {ImgOK}, false, false);
}

void TFrmCaixaDialogo::PreparaShowMessage(const QString& text) {
  Prepare(text, ImgAviso, {ImgOK}, false, false);
}

void TFrmCaixaDialogo::PreparaMessageSimNao(const QString& text) {
  Prepare(text, ImgConfirmacao, {ImgOK, ImgCancelar}, true, false);
}

void TFrmCaixaDialogo::PreparaMessageSimNaoCancelar(const QString& text) {
  Prepare(text, ImgConfirmacao, {ImgOK, ImgCancelar, ImgNao}, true, false);
}

// The window follows the label: 120 pixels wider than the text (questions at least 521, room for their
// three buttons) and 40 pixels less than the text's height taller than before.
void TFrmCaixaDialogo::Prepare(const QString& text, PictureWidget* icon,
                               std::initializer_list<PictureWidget*> buttons, bool question,
                               bool remote_support) {
  imgLogMeIN->setVisible(remote_support);
  icon->show();
  for (PictureWidget* button : buttons) button->show();

  lblMensagem->setText(WithPlainLineBreaks(text));
  lblMensagem->adjustSize();
  lblMensagem->show();
  const int label_width = lblMensagem->width();
  const int label_height = lblMensagem->height();

  const int width = question ? std::max(label_width + 120, kQuestionMinimumWidth) : label_width + 120;
  setFixedWidth(width);
  lblMensagem->move((width - label_width) / 2 + (question ? 10 : 20), lblMensagem->y());
  setFixedHeight(height() + label_height - 40);
  if (!question) ImgOK->move((width - ImgOK->width()) / 2, ImgOK->y());
  ApplyAnchors();
}

// Keeps the bottom-anchored buttons at their designed distance from the bottom edge, the cancel button
// at its distance from the right edge, and the remote-support logo along the right edge.
void TFrmCaixaDialogo::ApplyAnchors() {
  ImgOK->move(ImgOK->x(), height() - kOkBottomMargin - kButtonHeight);
  ImgNao->move(ImgNao->x(), height() - kNaoBottomMargin - kButtonHeight);
  ImgCancelar->move(width() - kCancelarRightMargin - kButtonWidth,
                    height() - kCancelarBottomMargin - kButtonHeight);
  imgLogMeIN->setGeometry(width() - kLogoWidth, 0, kLogoWidth, height());
}

void TFrmCaixaDialogo::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ApplyAnchors();
}

// Keyboard and mouse input cannot be blocked system-wide on the desktops this runs on, so there is no
// block to lift here.
void TFrmCaixaDialogo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  tick_counter = 0;
  raise();
  activateWindow();
}

void TFrmCaixaDialogo::Timer1Timer() {
  try {
    ++tick_counter;
    if (current_error_dialog != nullptr) {
      current_error_dialog->raise();
      current_error_dialog->activateWindow();
    }
    if (tick_counter > 5) Timer1->stop();
  } catch (...) {
    Timer1->stop();
  }
}

int TFrmCaixaDialogo::TickCount() { return tick_counter; }

// Enter and Space confirm, Esc cancels, in every variant (also where that button is hidden).
void TFrmCaixaDialogo::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      ImgOKClick();
      break;
    case Qt::Key_Escape:
      ImgCancelarClick();
      break;
    default:
      event->ignore();
      return;
  }
  event->accept();
}

// The window has no close button; any other close request (Alt+F4 through the window manager, a
// close from code) is refused too, so only a modal result ends the dialog.
void TFrmCaixaDialogo::closeEvent(QCloseEvent* event) {
  if (!ending_with_result_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFrmCaixaDialogo::done(int result) {
  ending_with_result_ = true;
  QDialog::done(result);
  ending_with_result_ = false;
}

void TFrmCaixaDialogo::ImgOKClick() { done(mrOk); }
void TFrmCaixaDialogo::ImgCancelarClick() { done(mrCancel); }
void TFrmCaixaDialogo::ImgNaoClick() { done(mrNo); }

void TFrmCaixaDialogo::imgLogMeINClick() {
  QString address = QString::fromLatin1(kRemoteSupportAddress);
  address.replace(QLatin1Char('"'), QStringLiteral("%22"));
  QDesktopServices::openUrl(QUrl(address));  // the result does not matter; the dialog stays open
}

TFrmCaixaDialogo* FrmCaixaDialogo() { return current_error_dialog; }

void ExibeMensagemErro(const std::string& text) {
  RunOnMainThreadAndWait([&text] {
    auto dialog = std::make_unique<TFrmCaixaDialogo>();
    TFrmCaixaDialogo* const previous = current_error_dialog;
    current_error_dialog = dialog.get();
    try {
      dialog->PreparaMessageERRO(QString::fromStdString(text));
      dialog->exec();
    } catch (...) {
      current_error_dialog = previous;
      throw;
    }
    current_error_dialog = previous;
  });
}

}  // namespace vigilato
