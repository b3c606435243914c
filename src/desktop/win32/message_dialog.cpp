#include "desktop/win32/message_dialog.h"

#include <shellapi.h>

#include <utility>

#include "desktop/win32/picture_control.h"
#include "desktop/win32/shell_object_count.h"
#include "desktop/win32/win32_main_thread.h"
#include "desktop/win32/win32_modal_loop.h"
#include "desktop/win32/win32_resources.h"
#include "desktop/win32/win32_text.h"
#include "desktop/win32/win32_tooltip.h"
#include "desktop/win32/win32_window.h"

namespace vigilato::win32_shell {
namespace {

using M = MessageBoxMetrics;

// Module-level state shared by every dialog of the class: only one dialog shown by ExibeMensagemErro
// exists at a time.
TFrmCaixaDialogo* current_error_dialog = nullptr;
int tick_counter = 0;

TFrmCaixaDialogo::AddressOpener& AddressOpenerInUse() {
  static TFrmCaixaDialogo::AddressOpener opener = [](const std::string& address) {
    // The result does not matter: the dialog stays open either way.
    ShellExecuteW(nullptr, L"open", Widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  };
  return opener;
}

// Made once, for the life of the process.
HBRUSH BackgroundBrush() {
  static HBRUSH brush = [] {
    HBRUSH made = CreateSolidBrush(RGB(235, 233, 237));
    if (made != nullptr) NoteMade(ShellObject::kBrush);
    return made;
  }();
  return brush;
}

}  // namespace

TFrmCaixaDialogo::TFrmCaixaDialogo() {
  RegisterWindowClass(kWindowClass, ObjectWindowProc<TFrmCaixaDialogo>, BackgroundBrush());
  // A caption without a system menu: an empty title bar with no buttons.
  CreateWindowExW(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, kWindowClass, L"",
                  WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN, 0, 0, 0, 0, nullptr, nullptr, ProgramInstance(),
                  this);
  const int dpi = WindowDpi(window_);
  form_font_ = MakePointFont(L"Tahoma", 8, false, dpi);
  message_font_ = MakePixelFont(L"Tahoma", 16, dpi);
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(form_font_), FALSE);
  MakeParts();
  ApplyAnchors();
  StartTimer(window_, kTimer1, kTimer1Interval);
}

TFrmCaixaDialogo::~TFrmCaixaDialogo() {
  if (current_error_dialog == this) current_error_dialog = nullptr;
  if (tooltip_ != nullptr) DestroyWindow(tooltip_);
  DestroyWindow(window_);
  DeleteShellObject(ShellObject::kFont, form_font_);
  DeleteShellObject(ShellObject::kFont, message_font_);
}

void TFrmCaixaDialogo::MakeParts() {
  MakePictureControl(window_, kImgConfirmacao, IDP_CONFIRMACAO, PicturePlacement::Centred, false);
  MakePictureControl(window_, kImgInformacao, IDP_INFORMACAO, PicturePlacement::Centred, false);
  MakePictureControl(window_, kImgAviso, IDP_AVISO, PicturePlacement::Centred, false);
  MakePictureControl(window_, kImgErro, IDP_ERRO, PicturePlacement::Centred, false);
  MakePictureControl(window_, kImgCancelar, IDP_BOTAO_CANCELAR, PicturePlacement::Centred, true);
  HWND label =
      MakeControl(window_, L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX, kLblMensagem, message_font_);
  ShowWindow(label, SW_HIDE);
  MakePictureControl(window_, kImgOK, IDP_BOTAO_OK, PicturePlacement::Centred, true);
  MakePictureControl(window_, kImgNao, IDP_BOTAO_NAO, PicturePlacement::Centred, true);
  HWND logo =
      MakePictureControl(window_, kImgLogMeIN, IDP_VISITA_VIRTUAL, PicturePlacement::Proportional, true);
  tooltip_ = MakeTooltip(window_);
  SetTooltipText(tooltip_, logo, kLogoHint);

  // The later parts lie on top of the earlier ones, as designed: the "Não" button over the margins of
  // the wide OK and cancel buttons, the logo over everything.
  for (const Part part : {kImgOK, kImgNao, kImgLogMeIN})
    SetWindowPos(PartWindow(part), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  PlaceIcons();
}

void TFrmCaixaDialogo::PlaceIcons() {
  PlacePart(kImgConfirmacao, 0, 7, 51, 45);
  PlacePart(kImgInformacao, 0, 8, 51, 45);
  PlacePart(kImgAviso, 0, 7, 40, 47);
  PlacePart(kImgErro, 2, 7, 44, 44);
}

void TFrmCaixaDialogo::DpiChanged(int dpi, const RECT& suggested) {
  NoteWindowDpi(window_, dpi);
  HFONT previous_form_font = form_font_;
  HFONT previous_message_font = message_font_;
  form_font_ = MakePointFont(L"Tahoma", 8, false, dpi);
  message_font_ = MakePixelFont(L"Tahoma", 16, dpi);
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(form_font_), FALSE);
  SendMessageW(PartWindow(kLblMensagem), WM_SETFONT, reinterpret_cast<WPARAM>(message_font_), TRUE);
  DeleteShellObject(ShellObject::kFont, previous_form_font);
  DeleteShellObject(ShellObject::kFont, previous_message_font);
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ScaleTooltip(tooltip_, dpi);
  PlaceIcons();
  // The text takes another width in the new font (not the old one scaled): the window is laid out
  // around it anew, so the text never runs under the picture beside it.
  LayOutAroundText();
}

void TFrmCaixaDialogo::PlacePart(Part part, int x, int y, int width, int height) {
  PlaceChild(PartWindow(part), x, y, width, height);
}

void TFrmCaixaDialogo::PreparaMessageERRO(const std::string& text) { Prepare(text, MessageKind::Erro); }
void TFrmCaixaDialogo::PreparaMessageERROVisita(const std::string& text) {
  Prepare(text, MessageKind::ErroVisita);
}
void TFrmCaixaDialogo::PreparaMessageInformacao(const std::string& text) {
  Prepare(text, MessageKind::Informacao);
}
void TFrmCaixaDialogo::PreparaShowMessage(const std::string& text) {
  Prepare(text, MessageKind::ShowMessage);
}
void TFrmCaixaDialogo::PreparaMessageSimNao(const std::string& text) { Prepare(text, MessageKind::SimNao); }
void TFrmCaixaDialogo::PreparaMessageSimNaoCancelar(const std::string& text) {
  Prepare(text, MessageKind::SimNaoCancelar);
}

HWND TFrmCaixaDialogo::IconPart(MessageIcon icon) const {
  switch (icon) {
    case MessageIcon::Erro:
      return PartWindow(kImgErro);
    case MessageIcon::Informacao:
      return PartWindow(kImgInformacao);
    case MessageIcon::Aviso:
      return PartWindow(kImgAviso);
    case MessageIcon::Confirmacao:
      return PartWindow(kImgConfirmacao);
  }
  return PartWindow(kImgErro);
}

void TFrmCaixaDialogo::Prepare(const std::string& text, MessageKind kind) {
  const MessagePreparation preparation = PrepareMessage(kind);
  ShowWindow(PartWindow(kImgLogMeIN), preparation.remote_support ? SW_SHOWNA : SW_HIDE);
  ShowWindow(IconPart(preparation.icon), SW_SHOWNA);
  if (preparation.ok) ShowWindow(PartWindow(kImgOK), SW_SHOWNA);
  if (preparation.cancelar) ShowWindow(PartWindow(kImgCancelar), SW_SHOWNA);
  if (preparation.nao) ShowWindow(PartWindow(kImgNao), SW_SHOWNA);

  HWND label = PartWindow(kLblMensagem);
  SetWindowTextW(label, Widen(WithPlainLineBreaks(text)).c_str());
  ShowWindow(label, SW_SHOWNA);
  question_ = preparation.question;
  LayOutAroundText();
}

void TFrmCaixaDialogo::LayOutAroundText() {
  // The label sizes itself to the text as the font draws it at the window's resolution; the window
  // follows the label.
  const int dpi = WindowDpi(window_);
  const SIZE measured = MeasureText(message_font_, WindowTextUtf16(PartWindow(kLblMensagem)));
  label_.width = UnscaleFromDpi(measured.cx, dpi);
  label_.height = UnscaleFromDpi(measured.cy, dpi);
  const MessageBoxLayout layout = LayOutMessageBox(question_, label_.width, label_.height, client_.cy);
  client_ = SIZE{MessageBoxClientWidth(layout, FrameWidth(window_)), layout.height};
  label_.x = layout.label_left;
  if (layout.ok_left) ok_.x = *layout.ok_left;
  ApplyAnchors();
}

void TFrmCaixaDialogo::ApplyAnchors() {
  SetClientSize(window_, client_.cx, client_.cy);
  const MessageBoxAnchors anchors = AnchorMessageBox(client_.cx, client_.cy);
  HWND label = PartWindow(kLblMensagem);
  // Sized to what the text takes at the window's resolution, so no line is cut by rounding.
  const SIZE measured = MeasureText(message_font_, WindowTextUtf16(label));
  const int dpi = WindowDpi(window_);
  SetWindowPos(label, nullptr, ScaleToDpi(label_.x, dpi), ScaleToDpi(label_.y, dpi), measured.cx, measured.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  PlacePart(kImgOK, ok_.x, anchors.ok_top, ok_.width, ok_.height);
  PlacePart(kImgNao, 197, anchors.nao_top, M::kNaoWidth, M::kButtonHeight);
  PlacePart(kImgCancelar, anchors.cancelar_left, anchors.cancelar_top, M::kButtonWidth, M::kButtonHeight);
  PlacePart(kImgLogMeIN, anchors.logo_left, 0, M::kLogoWidth, client_.cy);
}

int TFrmCaixaDialogo::ShowModal() {
  result_ = mrNone;
  done_ = false;
  // Once the session ends, nothing would close the dialog: it is not shown.
  if (SessionEnding()) return result_;
  CentreOnScreen(window_);
  ShowWindow(window_, SW_SHOW);
  FormShow();
  RunModalLoop(window_, done_, DialogKeys::Raw);
  ShowWindow(window_, SW_HIDE);
  return result_;
}

void TFrmCaixaDialogo::FormShow() {
  tick_counter = 0;
  SetForegroundWindow(window_);
  SetFocus(window_);
  // Another program may have blocked the keyboard and the mouse system-wide; a failure to lift the
  // block (there was none, or the system refuses) does not matter.
  BlockInput(FALSE);
}

void TFrmCaixaDialogo::Timer1Timer() {
  try {
    ++tick_counter;
    if (current_error_dialog != nullptr) SetForegroundWindow(current_error_dialog->window_);
    if (ForegroundTimerDone(tick_counter)) StopTimer(window_, kTimer1);
  } catch (...) {
    StopTimer(window_, kTimer1);
  }
}

int TFrmCaixaDialogo::TickCount() { return tick_counter; }

void TFrmCaixaDialogo::SetAddressOpener(AddressOpener opener) { AddressOpenerInUse() = std::move(opener); }

void TFrmCaixaDialogo::FormKeyDown(WPARAM key) {
  MessageKey pressed = MessageKey::Other;
  if (key == VK_RETURN) pressed = MessageKey::Enter;
  if (key == VK_SPACE) pressed = MessageKey::Space;
  if (key == VK_ESCAPE) pressed = MessageKey::Escape;
  if (const std::optional<MessageResult> result = ResultForKey(pressed)) End(static_cast<int>(*result));
}

void TFrmCaixaDialogo::End(int result) {
  result_ = result;
  done_ = true;
}

void TFrmCaixaDialogo::imgLogMeINClick() {
  if (AddressOpenerInUse()) AddressOpenerInUse()(RemoteSupportAddress());
}

LRESULT TFrmCaixaDialogo::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (AnswerScalingAndNavigation(window, message, wparam, lparam,
                                 [this](int dpi, const RECT& suggested) { DpiChanged(dpi, suggested); }))
    return 0;
  switch (message) {
    case WM_KEYDOWN:
      FormKeyDown(wparam);
      return 0;
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) {
        switch (LOWORD(wparam)) {
          case kImgOK:
            End(mrOk);
            break;
          case kImgCancelar:
            End(mrCancel);
            break;
          case kImgNao:
            End(mrNo);
            break;
          case kImgLogMeIN:
            imgLogMeINClick();
            break;
          default:
            break;
        }
      }
      return 0;
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(BackgroundBrush());
    case WM_TIMER:
      if (wparam == kTimer1) Timer1Timer();
      return 0;
    case WM_ACTIVATE:
      // The dialog holds no control that takes the focus: the keys go to the window itself.
      if (LOWORD(wparam) != WA_INACTIVE) SetFocus(window);
      return 0;
    case WM_CLOSE:
      // No close request ends the dialog (Alt+F4 included): only its images and keys do.
      return 0;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_CLOSE) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

TFrmCaixaDialogo* FrmCaixaDialogo() { return current_error_dialog; }

void ExibeMensagemErro(const std::string& text) {
  RunOnMainThreadAndWait([text] {
    TFrmCaixaDialogo dialog;
    TFrmCaixaDialogo* const previous = current_error_dialog;
    current_error_dialog = &dialog;
    try {
      dialog.PreparaMessageERRO(text);
      dialog.ShowModal();
    } catch (...) {
      current_error_dialog = previous;
      throw;
    }
    current_error_dialog = previous;
  });
}

}  // namespace vigilato::win32_shell
