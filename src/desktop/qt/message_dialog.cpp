/*
 * Shows a message window made of pictures and a label and turns a click or a key into a modal
 * result. The constructor creates the parts; a preparation call then goes through Prepare, which
 * picks icon and buttons, fits the window to the text and lets ApplyAnchors place the rest. After
 * that exec runs until a button handler or keyPressEvent calls done. ExibeMensagemErro performs
 * this sequence on the main thread and records its dialog in current_error_dialog, which the timer
 * ticks bring forward.
 */
#include "desktop/qt/message_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>
#include <memory>
#include <optional>

#include "desktop/qt/qt_main_thread.h"

// Resources of a static library are registered by hand; the call must stand outside any namespace.
static void RegisterMessagePictures() { Q_INIT_RESOURCE(message_pictures); }

namespace vigilato::qt_shell {
namespace {

// Module-level state shared by every dialog of the class: only one dialog shown by ExibeMensagemErro
// exists at a time.
TFrmCaixaDialogo* current_error_dialog = nullptr;
int tick_counter = 0;

using M = MessageBoxMetrics;
constexpr int kButtonWidth = M::kButtonWidth;
constexpr int kButtonHeight = M::kButtonHeight;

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
  // A hidden widget gets its resize event only when it is about to be shown, so resizeEvent, which
  // needs the pictures, does not run before they exist.
  resize(kDesignedWidth, kDesignedHeight);

  // The four icons share one corner of the window, so they start hidden and Prepare shows a single
  // one.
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
  lblMensagem->move(M::kLabelLeft, M::kLabelTop);
  lblMensagem->hide();

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TFrmCaixaDialogo::Timer1Timer);
  Timer1->start();

  // The tops given here are provisional, since ApplyAnchors replaces them at the end of the
  // constructor; the left edges of ImgOK and ImgNao stay as set.
  ImgOK = MakePicture("botao_ok.svg", QRect(M::kOkLeft, 73, kButtonWidth, kButtonHeight));
  ImgNao = MakePicture("botao_nao.svg", QRect(197, 79, M::kNaoWidth, kButtonHeight));
  // Gets no geometry here: ApplyAnchors gives it the full window height, and the picture scales to
  // fit.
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

void TFrmCaixaDialogo::PreparaMessageERRO(const QString& text) { Prepare(text, MessageKind::Erro); }

void TFrmCaixaDialogo::PreparaMessageERROVisita(const QString& text) {
  Prepare(text, MessageKind::ErroVisita);
}

void TFrmCaixaDialogo::PreparaMessageInformacao(const QString& text) {
  Prepare(text, MessageKind::Informacao);
}

void TFrmCaixaDialogo::PreparaShowMessage(const QString& text) { Prepare(text, MessageKind::ShowMessage); }

void TFrmCaixaDialogo::PreparaMessageSimNao(const QString& text) { Prepare(text, MessageKind::SimNao); }

void TFrmCaixaDialogo::PreparaMessageSimNaoCancelar(const QString& text) {
  Prepare(text, MessageKind::SimNaoCancelar);
}

PictureWidget* TFrmCaixaDialogo::IconPicture(MessageIcon icon) const {
  switch (icon) {
    case MessageIcon::Erro:
      return ImgErro;
    case MessageIcon::Informacao:
      return ImgInformacao;
    case MessageIcon::Aviso:
      return ImgAviso;
    case MessageIcon::Confirmacao:
      return ImgConfirmacao;
  }
  return ImgErro;
}

// Shows what the kind needs but, apart from imgLogMeIN, hides nothing again. A second preparation
// of the same dialog would leave the earlier icon and buttons visible.
void TFrmCaixaDialogo::Prepare(const QString& text, MessageKind kind) {
  const MessagePreparation preparation = PrepareMessage(kind);
  imgLogMeIN->setVisible(preparation.remote_support);
  IconPicture(preparation.icon)->show();
  if (preparation.ok) ImgOK->show();
  if (preparation.cancelar) ImgCancelar->show();
  if (preparation.nao) ImgNao->show();

  lblMensagem->setText(QString::fromStdString(WithPlainLineBreaks(text.toStdString())));
  // The layout below is computed from the label's size, so the label must take the size of the new
  // text first.
  lblMensagem->adjustSize();
  lblMensagem->show();
  const MessageBoxLayout layout =
      LayOutMessageBox(preparation.question, lblMensagem->width(), lblMensagem->height(), height());
  // The frame is known once the window is on screen; before, the window manager draws it outside.
  setFixedWidth(MessageBoxClientWidth(layout, frameGeometry().width() - geometry().width()));
  lblMensagem->move(layout.label_left, lblMensagem->y());
  setFixedHeight(layout.height);
  // Without a position from the layout, ImgOK keeps the left edge the constructor gave it.
  if (layout.ok_left) ImgOK->move(*layout.ok_left, ImgOK->y());
  // While the window is hidden, the size changes above send no immediate resize event, so the
  // anchors are applied directly.
  ApplyAnchors();
}

// Moves ImgOK and ImgNao vertically only, keeping whatever left edge they have, while ImgCancelar
// is placed in both directions. It reads the current window size, so it has to run after each
// change of size.
void TFrmCaixaDialogo::ApplyAnchors() {
  const MessageBoxAnchors anchors = AnchorMessageBox(width(), height());
  ImgOK->move(ImgOK->x(), anchors.ok_top);
  ImgNao->move(ImgNao->x(), anchors.nao_top);
  ImgCancelar->move(anchors.cancelar_left, anchors.cancelar_top);
  imgLogMeIN->setGeometry(anchors.logo_left, 0, M::kLogoWidth, height());
}

void TFrmCaixaDialogo::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ApplyAnchors();
}

// Keyboard and mouse input cannot be blocked system-wide on the desktops this runs on, so there is no
// block to lift here.
void TFrmCaixaDialogo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Drops the ticks counted between construction and showing. The counter is shared, so showing a
  // second dialog also restarts the count for one that is already open.
  tick_counter = 0;
  raise();
  activateWindow();
}

// Raises the dialog in current_error_dialog, which need not be the one that owns this timer; when
// there is none, the tick is merely counted. An exception stops the timer instead of escaping into
// Qt's event loop.
void TFrmCaixaDialogo::Timer1Timer() {
  try {
    ++tick_counter;
    if (current_error_dialog != nullptr) {
      current_error_dialog->raise();
      current_error_dialog->activateWindow();
    }
    if (ForegroundTimerDone(tick_counter)) Timer1->stop();
  } catch (...) {
    Timer1->stop();
  }
}

int TFrmCaixaDialogo::TickCount() { return tick_counter; }

namespace {

MessageKey KeyOf(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return MessageKey::Enter;
    case Qt::Key_Space:
      return MessageKey::Space;
    case Qt::Key_Escape:
      return MessageKey::Escape;
    default:
      return MessageKey::Other;
  }
}

}  // namespace

// The pictures take no focus, so key presses arrive at the dialog itself. QDialog's own handler is
// not called, which leaves ResultForKey to decide what Escape and Enter do; a key without a result
// is passed on as ignored.
void TFrmCaixaDialogo::keyPressEvent(QKeyEvent* event) {
  const std::optional<MessageResult> result = ResultForKey(KeyOf(*event));
  if (!result) {
    event->ignore();
    return;
  }
  event->accept();
  done(static_cast<int>(*result));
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

// The flag lets a close event raised while QDialog::done runs get through closeEvent. It is
// cleared afterwards so that the dialog refuses close requests again if it is shown once more.
void TFrmCaixaDialogo::done(int result) {
  ending_with_result_ = true;
  QDialog::done(result);
  ending_with_result_ = false;
}

void TFrmCaixaDialogo::ImgOKClick() { done(mrOk); }
void TFrmCaixaDialogo::ImgCancelarClick() { done(mrCancel); }
void TFrmCaixaDialogo::ImgNaoClick() { done(mrNo); }

void TFrmCaixaDialogo::imgLogMeINClick() {
  QDesktopServices::openUrl(QUrl(
      QString::fromStdString(RemoteSupportAddress())));  // the result does not matter; the dialog stays open
}

TFrmCaixaDialogo* FrmCaixaDialogo() { return current_error_dialog; }

void ExibeMensagemErro(const std::string& text) {
  RunOnMainThreadAndWait([&text] {
    auto dialog = std::make_unique<TFrmCaixaDialogo>();
    // exec runs a nested event loop, in which another error can open its own dialog. Saving the
    // previous pointer handles this: with A open, B's call sets the pointer to B and puts A back
    // when B ends. Both exits restore it before the unique_ptr destroys the dialog, so it does not
    // point to a deleted one.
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

}  // namespace vigilato::qt_shell
