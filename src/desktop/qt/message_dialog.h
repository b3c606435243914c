// The program's own message box: always on top, an empty title bar without buttons, an icon, the message
// in a large font and round picture buttons. It sizes itself to its message and pulls itself to the
// foreground once a second during its first seconds on screen.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <string>

#include "app/message_box_rules.h"
#include "desktop/qt/qt_picture_widget.h"

namespace vigilato::qt_shell {

class TFrmCaixaDialogo : public QDialog {
  Q_OBJECT

 public:
  // The modal results the dialog ends with.
  enum ModalResult {
    mrOk = static_cast<int>(MessageResult::mrOk),
    mrCancel = static_cast<int>(MessageResult::mrCancel),
    mrNo = static_cast<int>(MessageResult::mrNo)
  };

  static constexpr int kDesignedWidth = MessageBoxMetrics::kDesignedWidth;
  static constexpr int kDesignedHeight = MessageBoxMetrics::kDesignedHeight;
  static constexpr int kQuestionMinimumWidth = MessageBoxMetrics::kQuestionMinimumWidth;

  explicit TFrmCaixaDialogo(QWidget* parent = nullptr);

  // The six preparations; the caller prepares once, then shows the dialog modally (exec) and reads
  // the modal result.
  void PreparaMessageERRO(const QString& text);
  void PreparaMessageERROVisita(const QString& text);
  void PreparaMessageInformacao(const QString& text);
  void PreparaShowMessage(const QString& text);
  void PreparaMessageSimNao(const QString& text);
  void PreparaMessageSimNaoCancelar(const QString& text);

  // One tick of the foreground timer: pulls the dialog shown by ExibeMensagemErro to the front and
  // stops the timer after the sixth tick since the dialog was shown.
  void Timer1Timer();
  // The tick counter shared by all dialogs of this class.
  static int TickCount();

  // Ends the modal dialog with `result`, the one way it closes.
  void done(int result) override;

  // The components, in the order they are stacked (later ones lie on top).
  PictureWidget* ImgConfirmacao;
  PictureWidget* ImgInformacao;
  PictureWidget* ImgAviso;
  PictureWidget* ImgErro;
  PictureWidget* ImgCancelar;
  QLabel* lblMensagem;
  QTimer* Timer1;
  PictureWidget* ImgOK;
  PictureWidget* ImgNao;
  PictureWidget* imgLogMeIN;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  PictureWidget* MakePicture(const char* resource, QRect geometry);
  void Prepare(const QString& text, MessageKind kind);
  PictureWidget* IconPicture(MessageIcon icon) const;
  void ApplyAnchors();

  void ImgOKClick();
  void ImgCancelarClick();
  void ImgNaoClick();
  void imgLogMeINClick();

  bool ending_with_result_ = false;
};

// The dialog currently shown by ExibeMensagemErro, or nullptr.
TFrmCaixaDialogo* FrmCaixaDialogo();

// Shows `text` in an error dialog and returns when the user has closed it. Called on another thread,
// the dialog is shown on the main thread and the caller waits for it.
void ExibeMensagemErro(const std::string& text);

}  // namespace vigilato::qt_shell
