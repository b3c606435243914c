/*
 * Builds the modal settings dialog from standard Win32 controls and keeps them in step with a
 * ConfigForm, which holds the lists and the picks. The constructor makes the window, fonts and
 * brush, then the controls, and fills them from the form; Load fills them again from stored
 * values. While ShowModal runs its loop, WM_COMMAND notices reach small handlers that pass the
 * pick to the form and redraw only what depends on it. End stops the loop by setting flags, and
 * EditParams saves the form only after a confirmed close.
 */
#include "desktop/win32/config_dialog.h"

#include <commctrl.h>

#include <exception>
#include <utility>

#include "app/error_box.h"
#include "app/worker_connection.h"
#include "desktop/win32/picture_control.h"
#include "desktop/win32/shell_object_count.h"
#include "desktop/win32/win32_main_thread.h"
#include "desktop/win32/win32_modal_loop.h"
#include "desktop/win32/win32_resources.h"
#include "desktop/win32/win32_text.h"
#include "desktop/win32/win32_window.h"

namespace vigilato::win32_shell {
namespace {

constexpr int kDialogMargin = 8;
// 333 - 2 * 8 = 317 design pixels.
constexpr int kFieldWidth = TFrmConfig::kClientWidth - 2 * kDialogMargin;
// The height given to a drop-down combo box includes its opened list, not just the closed field.
constexpr int kDropDownHeight = 160;

// Emptying the list first lets a second call replace the items instead of adding to them. The
// lists are made without CBS_SORT, so an item's index here is its index in `items`. A `selected`
// of -1 leaves nothing selected.
void ShowList(HWND list, const std::vector<std::string>& items, int selected) {
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items) {
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
  }
  // Selecting from code sends no change notice: only the user's picks run the handlers.
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected.
int SelectedIndex(HWND list) { return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)); }

}  // namespace

TFrmConfig::TFrmConfig(TDM& dm, const std::filesystem::path& alias_file, WorkingHostSetter set_working_host,
                       std::chrono::milliseconds wait_before_reconnect)
    : form_(dm, alias_file, std::move(set_working_host), wait_before_reconnect) {
  RegisterWindowClass(kWindowClass, ObjectWindowProc<TFrmConfig>, GetSysColorBrush(COLOR_BTNFACE));
  // Owned by the main window (before it exists, at a first start, by none), so it stays above it and
  // the main window, blocked, brings it forward; the close box cancels.
  CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kWindowClass, Widen(kCaption).c_str(),
                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0, 0, 0, 0, ProgramMainWindow(),
                  nullptr, ProgramInstance(), this);
  // The window is created with no size because the fonts and the client size depend on its DPI,
  // which can be asked only once it exists.
  const int dpi = WindowDpi(window_);
  font_ = MakePointFont(L"Tahoma", 8, false, dpi);
  caption_font_ = MakePointFont(L"Arial", 8, true, dpi);
  panel_brush_ = CreateSolidBrush(kPanel7Colour);
  // The brush comes straight from CreateSolidBrush, so it is counted here by hand, and only if it
  // was made.
  if (panel_brush_ != nullptr) NoteMade(ShellObject::kBrush);
  SetClientSize(window_, kClientWidth, kClientHeight);
  MakeControls();
  // Needs the controls from MakeControls; it shows the form's initial state until Load brings the
  // stored values.
  ShowForm();
  // Where the system places a dialog: centred on its owner, or on the screen.
  CentreOnOwner(window_, GetWindow(window_, GW_OWNER));
}

// The window goes first: its controls still use both fonts, and its WM_CTLCOLORSTATIC answer hands
// out the panel brush.
TFrmConfig::~TFrmConfig() {
  DestroyWindow(window_);
  DeleteShellObject(ShellObject::kFont, font_);
  DeleteShellObject(ShellObject::kFont, caption_font_);
  DeleteShellObject(ShellObject::kBrush, panel_brush_);
}

// Creation order is the tab order: alias, host, sending type, subgroup box, then the two pictures.
// Positions come last, from PlaceControls.
void TFrmConfig::MakeControls() {
  HWND banner = MakePictureControl(window_, kImgOrv, IDP_BANNER, PicturePlacement::Stretched, false);
  ShowWindow(banner, SW_SHOWNA);
  const auto caption = [this](int id, const char* text) {
    MakeControl(window_, L"STATIC", Widen(text), SS_LEFTNOWORDWRAP | SS_NOPREFIX, id, caption_font_);
  };
  const auto list = [this](int id) {
    MakeControl(window_, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, id, font_);
  };
  caption(kLbl1, "Aliase do Banco de Dados:");
  list(kComboAlias);
  caption(kLblHost, "Host para obtenção dos dados Abastix");
  list(kComboHosts);
  caption(kLabel1, "Tipo do Envio de Preços");
  list(kCBTiposEnvio);
  caption(kLabel2, "Filtrar SubGrupos(separar com ; \"ponto e virgula\")");
  HWND memo = MakeControl(window_, L"EDIT", L"",
                          ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP,
                          kMemoSubGrupo, font_);
  // A sunken edge around the text and its scroll bar together: an edit control draws a plain border
  // inside its scroll bar, which leaves the bar hanging outside the box.
  SetWindowLongPtrW(memo, GWL_EXSTYLE, GetWindowLongPtrW(memo, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  // A changed frame style takes effect only when the frame is recalculated, which SWP_FRAMECHANGED
  // forces; the other flags keep position, size and tab order as they are.
  SetWindowPos(memo, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  // The two action pictures lie on the panel, which the window draws itself.
  HWND ok = MakePictureControl(window_, kImgOK, IDP_CONFIRMAR, PicturePlacement::Stretched, true);
  HWND cancel = MakePictureControl(window_, kImgCancel, IDP_CANCELAR, PicturePlacement::Stretched, true);
  ShowWindow(ok, SW_SHOWNA);
  ShowWindow(cancel, SW_SHOWNA);
  PlaceControls();
}

// Runs at creation and again after a DPI change. Coordinates are design pixels; captions are
// scaled here and sized by measuring their text, so caption_font_ must already be the font for the
// current DPI.
void TFrmConfig::PlaceControls() {
  PlaceChild(ControlWindow(kImgOrv), 2, 2, 328, 160);
  const int dpi = WindowDpi(window_);
  const auto caption = [this, dpi](int id, int top) {
    HWND label = ControlWindow(id);
    const SIZE size = MeasureText(caption_font_, Widen(WindowTextUtf8(label)));
    SetWindowPos(label, nullptr, ScaleToDpi(kDialogMargin, dpi), ScaleToDpi(top, dpi), size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  };
  const auto list = [this](int id, int top) {
    PlaceChild(ControlWindow(id), kDialogMargin, top, kFieldWidth, kDropDownHeight);
  };
  caption(kLbl1, 170);
  list(kComboAlias, 186);
  caption(kLblHost, 220);
  list(kComboHosts, 236);
  caption(kLabel1, 270);
  list(kCBTiposEnvio, 286);
  caption(kLabel2, 320);
  PlaceChild(ControlWindow(kMemoSubGrupo), 14, 336, 305, 89);
  // Both pictures start at 438 + 17 = 455 and end at 531, 17 above the panel's bottom at 548.
  // Across, 50 is left free on each side: 178 + 105 = 283, and 333 - 283 = 50.
  PlaceChild(ControlWindow(kImgOK), 50, kPanel7.top + 17, 105, 76);
  PlaceChild(ControlWindow(kImgCancel), 178, kPanel7.top + 17, 105, 76);
}

void TFrmConfig::DpiChanged(int dpi, const RECT& suggested) {
  NoteWindowDpi(window_, dpi);
  // A control does not own the font it is given, so the old fonts are kept until every control has
  // its new one.
  HFONT previous_font = font_;
  HFONT previous_caption_font = caption_font_;
  font_ = MakePointFont(L"Tahoma", 8, false, dpi);
  caption_font_ = MakePointFont(L"Arial", 8, true, dpi);
  SetChildrenFont(window_, font_);
  // SetChildrenFont has just given the captions the plain font too; this puts the bold one back.
  for (const int id : {kLbl1, kLblHost, kLabel1, kLabel2})
    SendMessageW(ControlWindow(id), WM_SETFONT, reinterpret_cast<WPARAM>(caption_font_), TRUE);
  DeleteShellObject(ShellObject::kFont, previous_font);
  DeleteShellObject(ShellObject::kFont, previous_caption_font);
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The suggested rectangle supplies the position; the client area is then set again to the exact
  // size the layout is made for.
  SetClientSize(window_, kClientWidth, kClientHeight);
  PlaceControls();
  InvalidateRect(window_, nullptr, TRUE);
}

void TFrmConfig::ShowForm() {
  // While this is set, HandleMessage ignores the subgroup box's change notices, so text written
  // here is not taken for the user's edit.
  showing_form_ = true;
  ShowList(ControlWindow(kComboAlias), form_.Aliases(), form_.SelectedAlias());
  ShowHosts();
  ShowList(ControlWindow(kCBTiposEnvio), ConfigForm::TiposEnvio(), form_.SelectedTipoEnvio());
  HWND memo = ControlWindow(kMemoSubGrupo);
  // Equal text is left alone, since writing it again would reset the caret.
  if (WindowTextUtf8(memo) != form_.SubGrupos()) SetWindowTextUtf8(memo, form_.SubGrupos());
  EnableWindow(memo, form_.SubGruposEnabled());
  showing_form_ = false;
}

void TFrmConfig::ShowHosts() { ShowList(ControlWindow(kComboHosts), form_.Hosts(), form_.SelectedHost()); }

void TFrmConfig::Load(const SettingsValues& stored) {
  form_.Load(stored);
  ShowForm();
}

bool TFrmConfig::ShowModal() {
  // Both flags are reset first, so the dialog can be shown again and an early return counts as
  // cancelled.
  done_ = false;
  confirmed_ = false;
  // Once the session ends, a dialog would hold it up until a person closed it: it counts as cancelled.
  if (SessionEnding()) return false;
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetFocus(ControlWindow(kComboAlias));
  RunModalLoop(window_, done_, DialogKeys::Navigation);
  // The window is only hidden; it lives until the destructor.
  ShowWindow(window_, SW_HIDE);
  return confirmed_;
}

// A failed connection is reported like any error of a window handler, and the host list is left as it
// was.
void TFrmConfig::comboAliasChange() {
  // Caught here so that the failure path returns before ShowHosts, and so that no exception leaves
  // through the window procedure.
  try {
    form_.PickAlias(SelectedIndex(ControlWindow(kComboAlias)));
  } catch (const std::exception& error) {
    ShowErrorBox(error.what());
    return;
  }
  ShowHosts();
}

void TFrmConfig::comboHostsChange() { form_.PickHost(SelectedIndex(ControlWindow(kComboHosts))); }

// The chosen type decides whether the subgroup box can be edited, so its state follows each pick.
void TFrmConfig::CBTiposEnvioChange() {
  form_.PickTipoEnvio(SelectedIndex(ControlWindow(kCBTiposEnvio)));
  EnableWindow(ControlWindow(kMemoSubGrupo), form_.SubGruposEnabled());
}

void TFrmConfig::ImgOKClick() {
  if (form_.CanConfirm()) {
    End(true);
    return;
  }
  // done_ stays false, so the dialog remains open for the user to correct the entries.
  MessageBoxW(window_, Widen(ConfigForm::kDadosInvalidos).c_str(), Widen(kErrorBoxTitle).c_str(), MB_OK);
}

// Only sets the flags; ShowModal hides the window and returns the answer once its loop has seen
// done_.
void TFrmConfig::End(bool confirmed) {
  confirmed_ = confirmed;
  done_ = true;
}

void TFrmConfig::PaintPanel() {
  const PaintDc paint(window_);
  HDC dc = paint.Get();
  const int dpi = WindowDpi(window_);
  RECT panel{ScaleToDpi(kPanel7.left, dpi), ScaleToDpi(kPanel7.top, dpi), ScaleToDpi(kPanel7.right, dpi),
             ScaleToDpi(kPanel7.bottom, dpi)};
  // WS_CLIPCHILDREN keeps this fill off the two pictures lying on the panel. The edge is drawn
  // afterwards, or the fill would cover it.
  FillRect(dc, &panel, panel_brush_);
  DrawEdge(dc, &panel, BDR_SUNKENOUTER, BF_RECT);
}

LRESULT TFrmConfig::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (AnswerScalingAndNavigation(window, message, wparam, lparam,
                                 [this](int dpi, const RECT& suggested) { DpiChanged(dpi, suggested); }))
    return 0;
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int notice = HIWORD(wparam);
      // Notice codes have meaning only per kind of control, so each test pairs the code with an
      // id. The dialog's own ids start at 201, clear of IDOK (1) and IDCANCEL (2), which come from
      // the keyboard.
      if (notice == CBN_SELCHANGE && id == kComboAlias) comboAliasChange();
      if (notice == CBN_SELCHANGE && id == kComboHosts) RunReportingErrors([this] { comboHostsChange(); });
      if (notice == CBN_SELCHANGE && id == kCBTiposEnvio) CBTiposEnvioChange();
      if (notice == EN_CHANGE && id == kMemoSubGrupo && !showing_form_)
        form_.EditSubGrupos(WindowTextUtf8(ControlWindow(kMemoSubGrupo)));
      if (notice == BN_CLICKED && id == kImgOK) ImgOKClick();
      // Enter outside the subgroup box confirms, as the OK picture does.
      if (id == IDOK && notice == BN_CLICKED) ImgOKClick();
      // The cancel picture does what the user expects of it: it closes the dialog as cancelled, as Esc does.
      if ((notice == BN_CLICKED && id == kImgCancel) || id == IDCANCEL) End(false);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      auto dc = reinterpret_cast<HDC>(wparam);
      SetBkMode(dc, TRANSPARENT);
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      // The pictures lie on the panel, so their background takes its colour instead of the
      // window's.
      if (id == kImgOK || id == kImgCancel) return reinterpret_cast<LRESULT>(panel_brush_);
      if (id == kMemoSubGrupo) break;  // a disabled text box keeps its own look
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_PAINT:
      PaintPanel();
      return 0;
    case WM_CLOSE:
      // Closing the window cancels.
      End(false);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool EditParams(TSettings& settings, TDM& dm, const WorkingHostSetter& set_working_host,
                const std::filesystem::path& alias_file) {
  // The dialog is local, so its window, fonts and brush are released on each way out, including an
  // exception from Load.
  TFrmConfig dialog(dm, alias_file, set_working_host);
  dialog.Load(settings.Values());
  // A cancel returns before Save, the only step here that can change `settings`.
  if (!dialog.ShowModal()) return false;
  dialog.Form().Save(settings);
  return true;
}

EditParamsFunction ConfigDialogEditParams(std::filesystem::path alias_file) {
  // The function keeps its own copy of the path, so it can be called long after this returns. The
  // host setter is made anew at each call, for the worker passed then.
  return [alias_file = std::move(alias_file)](TSettings& settings, TDM& dm, TThreadMonitoraPreco* worker) {
    return EditParams(settings, dm, WorkingHostSetterFor(worker), alias_file);
  };
}

}  // namespace vigilato::win32_shell
