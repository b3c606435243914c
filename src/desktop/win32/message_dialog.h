// The program's own message box: always on top, an empty title bar without buttons, an icon, the
// message in a large font and round picture buttons. It sizes itself to its message (rules in
// app/message_box_rules.h) and pulls itself to the foreground once a second during its first seconds on
// screen. Enter and Space confirm, Esc cancels; no close request ends it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/message_box_rules.h"

namespace vigilato::win32_shell {

class TFrmCaixaDialogo {
 public:
  enum ModalResult {
    mrNone = 0,
    mrOk = static_cast<int>(MessageResult::mrOk),
    mrCancel = static_cast<int>(MessageResult::mrCancel),
    mrNo = static_cast<int>(MessageResult::mrNo)
  };

  // Control ids of the parts.
  enum Part {
    kImgConfirmacao = 101,
    kImgInformacao,
    kImgAviso,
    kImgErro,
    kImgCancelar,
    kLblMensagem,
    kImgOK,
    kImgNao,
    kImgLogMeIN
  };
  static constexpr UINT_PTR kTimer1 = 1;
  static constexpr UINT kTimer1Interval = 1000;
  static constexpr const char* kLogoHint = "LogMeIn - Visita Virtual";
  static constexpr const wchar_t* kWindowClass = L"TFrmCaixaDialogo";

  TFrmCaixaDialogo();
  ~TFrmCaixaDialogo();
  TFrmCaixaDialogo(const TFrmCaixaDialogo&) = delete;
  TFrmCaixaDialogo& operator=(const TFrmCaixaDialogo&) = delete;

  // The six preparations; the caller prepares once, then shows the dialog modally and reads the result.
  void PreparaMessageERRO(const std::string& text);
  void PreparaMessageERROVisita(const std::string& text);
  void PreparaMessageInformacao(const std::string& text);
  void PreparaShowMessage(const std::string& text);
  void PreparaMessageSimNao(const std::string& text);
  void PreparaMessageSimNaoCancelar(const std::string& text);

  // Shows the dialog centred on the screen and returns its modal result once an image or a key ended it.
  int ShowModal();

  // One tick of the foreground timer (the window's timer calls it every second).
  void Timer1Timer();
  // The tick counter shared by every dialog of the class.
  static int TickCount();

  // What a click on the remote-support logo does with its address; the system shell opens it unless
  // replaced (tests record it instead).
  using AddressOpener = std::function<void(const std::string&)>;
  static void SetAddressOpener(AddressOpener opener);

  HWND Window() const { return window_; }
  HWND PartWindow(Part part) const { return GetDlgItem(window_, part); }

  void Attach(HWND window) { window_ = window; }
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  void MakeParts();
  void PlaceIcons();
  void DpiChanged(int dpi, const RECT& suggested);
  void Prepare(const std::string& text, MessageKind kind);
  HWND IconPart(MessageIcon icon) const;
  void ApplyAnchors();
  // Measures the label's text in the message font and sizes the window around it.
  void LayOutAroundText();
  void FormShow();
  void FormKeyDown(WPARAM key);
  void End(int result);
  void imgLogMeINClick();
  void PlacePart(Part part, int x, int y, int width, int height);

  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  HFONT form_font_ = nullptr;
  HFONT message_font_ = nullptr;
  HBRUSH background_ = nullptr;
  // Where each part lies, in design pixels: the anchors move them as the window grows.
  struct DesignRect {
    int x, y, width, height;
  };
  DesignRect ok_{MessageBoxMetrics::kOkLeft, 73, MessageBoxMetrics::kButtonWidth,
                 MessageBoxMetrics::kButtonHeight};
  DesignRect label_{MessageBoxMetrics::kLabelLeft, MessageBoxMetrics::kLabelTop, 0, 0};
  // Whether the message asks a question (the layout differs).
  bool question_ = false;
  SIZE client_{MessageBoxMetrics::kDesignedWidth, MessageBoxMetrics::kDesignedHeight};
  int result_ = mrNone;
  bool done_ = false;
};

// The dialog currently shown by ExibeMensagemErro, or nullptr.
TFrmCaixaDialogo* FrmCaixaDialogo();

// Shows `text` in an error dialog and returns when the user has closed it. Called on another thread,
// the dialog is shown on the main thread and the caller waits for it.
void ExibeMensagemErro(const std::string& text);

}  // namespace vigilato::win32_shell
