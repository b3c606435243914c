#include "desktop/win32/main_window.h"

#include <shellapi.h>

#include <algorithm>

#include "app/error_box.h"
#include "app/service_settings_command.h"
#include "app/service_view.h"
#include "app/worker_connection.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "desktop/win32/shell_object_count.h"
#include "desktop/win32/win32_resources.h"
#include "desktop/win32/win32_text.h"
#include "desktop/win32/win32_tooltip.h"
#include "desktop/win32/win32_window.h"
#include "desktop/win32/win32_worker_control.h"
#include "log/daily_log.h"

namespace vigilato::win32_shell {
namespace {

constexpr int kLabelLeft = 7;
constexpr int kOpenFolderWidth = 105;
constexpr int kOpenFolderHeight = 25;
constexpr int kWindowMargin = 6;

int RowCaption(std::size_t row) { return TFrmPrincipal::kFirstStatusRow + static_cast<int>(row) * 2; }
int RowValue(std::size_t row) { return RowCaption(row) + 1; }

void OpenInFileBrowser(const std::filesystem::path& folder) {
  ShellExecuteW(nullptr, L"open", folder.wstring().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

TFrmPrincipal::TFrmPrincipal(Win32WorkerControl& worker_control, TDM& dm, TSettings& settings,
                             StatusSource status_source, FolderOpener open_folder)
    : worker_control_(worker_control),
      dm_(dm),
      settings_(settings),
      status_source_(std::move(status_source)),
      open_folder_(open_folder ? std::move(open_folder) : OpenInFileBrowser) {
  RegisterWindowClass(kWindowClass, ObjectWindowProc<TFrmPrincipal>, GetSysColorBrush(COLOR_BTNFACE));
  // WS_EX_CONTROLPARENT: the thread's loop gives the window the keyboard use of a dialog (Tab).
  CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, Widen(MainWindowText::kCaption).c_str(),
                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, CW_USEDEFAULT,
                  CW_USEDEFAULT, 0, 0, nullptr, nullptr, ProgramInstance(), this);
  SendMessageW(window_, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(
                   CountSharedIcon(LoadIconW(ProgramInstance(), MAKEINTRESOURCEW(IDI_VIGILATO)))));
  font_ = MakePointFont(L"Tahoma", 8, false, WindowDpi(window_));
  // In tab order: the settings button first, then Start/Stop.
  MakeControl(window_, L"BUTTON", Widen(MainWindowText::kConfiguracoes), BS_PUSHBUTTON | WS_TABSTOP,
              kBtnConfig, font_);
  MakeControl(window_, L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX, kLbStatus, font_);
  MakeControl(window_, L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX, kLbDatabaseHost, font_);
  MakeControl(window_, L"BUTTON", Widen(MainWindowText::kIniciar), BS_PUSHBUTTON | WS_TABSTOP,
              kBtnIniciarParar, font_);
  MakeControl(window_, L"BUTTON", Widen(StatusAreaContent::kOpenLogFolder), BS_PUSHBUTTON | WS_TABSTOP,
              kBtnAbrirPasta, font_);
  PlaceButtons();
  tooltip_ = MakeTooltip(window_);
  SetClientSize(window_, MainWindowText::kClientWidth, MainWindowText::kClientHeight);
  worker_control_.AddStateListener([this] { ShowWorkerState(); });
  FormCreate();
}

TFrmPrincipal::~TFrmPrincipal() {
  DestroyWindow(tooltip_);
  DestroyWindow(window_);
  DeleteShellObject(ShellObject::kFont, font_);
}

void TFrmPrincipal::FormCreate() { PodeFechar = false; }

void TFrmPrincipal::PlaceButtons() {
  PlaceChild(ControlWindow(kBtnConfig), 337, 4, 105, 33);
  PlaceChild(ControlWindow(kBtnIniciarParar), 336, 54, 105, 32);
}

void TFrmPrincipal::DpiChanged(int dpi, const RECT& suggested) {
  // Everything is laid out again at the new resolution: fonts, controls, the window where the system
  // suggests, so nothing keeps the old scale beside what is re-placed every second.
  NoteWindowDpi(window_, dpi);
  HFONT previous = font_;
  font_ = MakePointFont(L"Tahoma", 8, false, dpi);
  SetChildrenFont(window_, font_);
  DeleteShellObject(ShellObject::kFont, previous);
  ScaleTooltip(tooltip_, dpi);
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceButtons();
  PlaceFolderButtonAndFit();
  SetLabel(kLbStatus, WindowTextUtf8(ControlWindow(kLbStatus)));
  SetLabel(kLbDatabaseHost, WindowTextUtf8(ControlWindow(kLbDatabaseHost)));
  Refresh();
}

void TFrmPrincipal::Show() {
  // Hiding first makes the window refresh its labels and buttons even when it was already visible.
  ShowWindow(window_, SW_HIDE);
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  // The keys start at the first button that takes them: the settings, or Start/Stop while the worker
  // runs.
  if (IsWindowEnabled(window_)) {
    SetFocus(FirstTabStop(window_));
  } else {
    BringBlockingDialogForward(window_);
  }
}

void TFrmPrincipal::Hide() { ShowWindow(window_, SW_HIDE); }

bool TFrmPrincipal::Visible() const { return IsWindowVisible(window_) != FALSE; }

void TFrmPrincipal::FormShow() {
  Refresh();
  StartTimer(window_, kStatusTimer, kStatusRefreshMilliseconds);
}

void TFrmPrincipal::SetLabel(int id, const std::string& text) {
  HWND label = ControlWindow(id);
  SetWindowTextUtf8(label, text);
  const SIZE size = MeasureText(font_, Widen(text));
  SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(label, nullptr, TRUE);
}

void TFrmPrincipal::ViewService(ServiceView* view) {
  service_view_ = view;
  Refresh();
}

void TFrmPrincipal::Refresh() {
  if (service_view_ != nullptr) {
    const MainWindowRefresh refresh =
        RefreshServiceWindow(*service_view_, settings_.Values(), DailyLogFolder());
    ShowConnection(refresh.window);
    ShowButtons(refresh.window);
    ShowStatusArea(refresh.status_area);
    return;
  }
  const WorkerStatusSnapshot status = status_source_ ? status_source_() : WorkerStatusSnapshot{};
  const MainWindowRefresh refresh =
      RefreshMainWindow(worker_control_.CurrentState(), status, dm_, settings_.Values(), DailyLogFolder());
  ShowConnection(refresh.window);
  ShowButtons(refresh.window);
  ShowStatusArea(refresh.status_area);
}

void TFrmPrincipal::ShowConnection(const MainWindowContent& content) {
  const int dpi = WindowDpi(window_);
  SetWindowPos(ControlWindow(kLbStatus), nullptr, ScaleToDpi(kLabelLeft, dpi), ScaleToDpi(8, dpi), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(ControlWindow(kLbDatabaseHost), nullptr, ScaleToDpi(kLabelLeft, dpi), ScaleToDpi(40, dpi), 0,
               0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  status_colour_ = content.status_colour;
  host_colour_ = content.database_host_colour;
  if (WindowTextUtf8(ControlWindow(kLbStatus)) != content.status_text ||
      WindowTextUtf8(ControlWindow(kLbDatabaseHost)) != content.database_host_text) {
    SetLabel(kLbStatus, content.status_text);
    SetLabel(kLbDatabaseHost, content.database_host_text);
  }
}

void TFrmPrincipal::ShowWorkerState() {
  // Over the service the worker here never changes: the service's state is drawn at each refresh.
  if (service_view_ != nullptr) return;
  MainWindowContent content;
  DescribeWorkerButtons(worker_control_.CurrentState(), content);
  ShowButtons(content);
}

void TFrmPrincipal::ShowButtons(const MainWindowContent& content) {
  if (WindowTextUtf8(ControlWindow(kBtnIniciarParar)) != content.start_stop_caption)
    SetWindowTextUtf8(ControlWindow(kBtnIniciarParar), content.start_stop_caption);
  EnableWindow(ControlWindow(kBtnIniciarParar), content.start_stop_enabled);
  EnableWindow(ControlWindow(kBtnConfig), content.config_enabled);
  KeepFocusOnAControl();
}

void TFrmPrincipal::MakeStatusRows(std::size_t count) {
  // The line is centred in its row (SS_CENTERIMAGE), as the Qt window's labels are: drawn from the row's
  // top edge, the accent over a capital ("Último") reaches above the line where a font keeps no room for
  // it (the small sizes of some fonts) and is cut off.
  const DWORD row_style = SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE;
  for (std::size_t row = status_rows_; row < count; ++row) {
    MakeControl(window_, L"STATIC", L"", row_style, RowCaption(row), font_);
    // SS_NOTIFY lets the tooltip see the mouse over the value.
    MakeControl(window_, L"STATIC", L"", row_style | SS_NOTIFY | SS_ENDELLIPSIS, RowValue(row), font_);
  }
  for (std::size_t row = count; row < status_rows_; ++row) {
    RemoveTooltip(tooltip_, ControlWindow(RowValue(row)));
    DestroyWindow(ControlWindow(RowCaption(row)));
    DestroyWindow(ControlWindow(RowValue(row)));
  }
  status_rows_ = count;
  PlaceFolderButtonAndFit();
}

void TFrmPrincipal::PlaceFolderButtonAndFit() {
  // The window grows to hold every row and the folder button below them.
  const int rows_bottom = kStatusAreaTop + static_cast<int>(status_rows_) * kStatusRowHeight;
  const int button_top = std::max(rows_bottom + kWindowMargin,
                                  MainWindowText::kClientHeight - kOpenFolderHeight - kWindowMargin);
  const int height = std::max(MainWindowText::kClientHeight, button_top + kOpenFolderHeight + kWindowMargin);
  PlaceChild(ControlWindow(kBtnAbrirPasta), MainWindowText::kClientWidth - kOpenFolderWidth - kWindowMargin,
             button_top, kOpenFolderWidth, kOpenFolderHeight);
  const SIZE client = ClientSizeInDesignPixels(window_);
  if (client.cx != MainWindowText::kClientWidth || client.cy != height)
    SetClientSize(window_, MainWindowText::kClientWidth, height);
}

void TFrmPrincipal::ShowStatusArea(const StatusAreaContent& content) {
  log_folder_ = content.log_folder;
  if (content.lines.size() != status_rows_) MakeStatusRows(content.lines.size());
  const int value_left = kLabelLeft + kStatusCaptionWidth;
  const int value_width = MainWindowText::kClientWidth - value_left - kWindowMargin;
  const int dpi = WindowDpi(window_);
  for (std::size_t row = 0; row < content.lines.size(); ++row) {
    const StatusAreaLine& line = content.lines[row];
    const int top = kStatusAreaTop + static_cast<int>(row) * kStatusRowHeight;
    HWND caption = ControlWindow(RowCaption(row));
    HWND value = ControlWindow(RowValue(row));
    PlaceChild(caption, kLabelLeft, top, kStatusCaptionWidth, kStatusRowHeight);
    PlaceChild(value, value_left, top, value_width, kStatusRowHeight);
    if (WindowTextUtf8(caption) != line.caption) SetWindowTextUtf8(caption, line.caption);
    if (WindowTextUtf8(value) != line.value) SetWindowTextUtf8(value, line.value);
    // The value's end gives way to an ellipsis where the font draws it wider than its place.
    const bool cut_on_screen = MeasureText(font_, Widen(line.value)).cx > ScaleToDpi(value_width, dpi);
    const std::string hover = StatusValueHover(line, cut_on_screen);
    if (TooltipText(tooltip_, value) != hover) SetTooltipText(tooltip_, value, hover);
  }
}

std::vector<StatusAreaLine> TFrmPrincipal::StatusRows() const {
  std::vector<StatusAreaLine> rows;
  for (std::size_t row = 0; row < status_rows_; ++row) {
    HWND value = ControlWindow(RowValue(row));
    rows.push_back({WindowTextUtf8(ControlWindow(RowCaption(row))), WindowTextUtf8(value),
                    TooltipText(tooltip_, value)});
  }
  return rows;
}

void TFrmPrincipal::btnIniciarPararClick() {
  if (service_view_ != nullptr) {
    // Sent on the view's own thread: the button stays disabled until the manager answers, and a refusal
    // is shown when it comes (the tray's refresh).
    service_view_->StartOrStop();
    Refresh();
    return;
  }
  RunReportingErrors([this] {
    StartOrStop(worker_control_.Model());
    ShowWorkerState();
  });
}

void TFrmPrincipal::btnConfigClick() {
  if (service_view_ != nullptr) {
    // The window waits on the dialog as it does over the worker.
    EditSettingsForService(settings_, dm_, *service_view_, ShowErrorBox);
    Refresh();
    return;
  }
  // The button is enabled only while the worker is paused; going through the worker control keeps the
  // dialog away from a running worker all the same. The window reads the connection again afterwards,
  // also after a cancel: the worker has connected to the saved alias again, or failed to.
  OpenSettingsWhilePaused(worker_control_.Model(), settings_, dm_, ShowErrorBox, [this] { Refresh(); });
}

void TFrmPrincipal::ButtonCommand(int id) {
  // A command of a disabled button (sent by another program, or queued before it was disabled) is no
  // click: "Configurações" while the worker runs would pause it.
  HWND button = ControlWindow(id);
  if (button == nullptr || !IsWindowEnabled(button)) return;
  if (id == kBtnIniciarParar) btnIniciarPararClick();
  if (id == kBtnConfig) btnConfigClick();
  if (id == kBtnAbrirPasta) btnAbrirPastaClick();
}

int TFrmPrincipal::DefaultButton() const {
  HWND focus = GetFocus();
  if (focus == nullptr || GetParent(focus) != window_ || !IsWindowEnabled(focus)) return 0;
  const int id = GetDlgCtrlID(focus);
  return id == kBtnConfig || id == kBtnIniciarParar || id == kBtnAbrirPasta ? id : 0;
}

void TFrmPrincipal::EnterPressed() {
  // The window has no default button: Enter presses the focused button, as Space does, and nothing
  // else.
  if (const int id = DefaultButton(); id != 0) ButtonCommand(id);
}

void TFrmPrincipal::EscapePressed() {
  // As closing the window: it only hides.
  Hide();
}

void TFrmPrincipal::RestoreFocus() {
  HWND focus = focus_when_inactive_;
  const bool usable =
      focus != nullptr && IsWindow(focus) && GetParent(focus) == window_ && IsWindowEnabled(focus);
  if (!usable) focus = FirstTabStop(window_);
  SetFocus(focus != nullptr ? focus : window_);
}

void TFrmPrincipal::KeepFocusOnAControl() {
  if (GetActiveWindow() != window_) return;
  HWND focus = GetFocus();
  // A disabled control loses the focus (to nobody, or it keeps it unable to use it): Tab would do
  // nothing until a click.
  if (focus != nullptr && focus != window_ && (!IsChild(window_, focus) || IsWindowEnabled(focus))) return;
  if (HWND next = FirstTabStop(window_); next != nullptr) SetFocus(next);
}

void TFrmPrincipal::btnAbrirPastaClick() {
  if (log_folder_.empty()) return;
  RunReportingErrors([this] { open_folder_(log_folder_); });
}

LRESULT TFrmPrincipal::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (AnswerScalingAndNavigation(window, message, wparam, lparam,
                                 [this](int dpi, const RECT& suggested) { DpiChanged(dpi, suggested); }))
    return 0;
  switch (message) {
    case WM_SHOWWINDOW:
      if (wparam != FALSE) {
        RunReportingErrors([this] { FormShow(); });
      } else {
        StopTimer(window, kStatusTimer);
      }
      break;
    case WM_TIMER:
      if (wparam == kStatusTimer) RunReportingErrors([this] { Refresh(); });
      return 0;
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) {
        const int id = LOWORD(wparam);
        if (id == IDOK) {
          EnterPressed();
        } else if (id == IDCANCEL) {
          EscapePressed();
        } else {
          ButtonCommand(id);
        }
      }
      return 0;
    case WM_CTLCOLORSTATIC: {
      auto dc = reinterpret_cast<HDC>(wparam);
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      if (id == kLbStatus) SetTextColor(dc, ToColorRef(status_colour_));
      if (id == kLbDatabaseHost) SetTextColor(dc, ToColorRef(host_colour_));
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
      // Every close request is refused and hides the window instead; the program has no exit command.
      if (!PodeFechar) {
        Hide();
        return 0;
      }
      break;
    case WM_QUERYENDSESSION:
      // The end of the session never waits for this window.
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window, focus)) focus_when_inactive_ = focus;
        break;
      }
      // Disabled, the window waits on a dialog it owns: activating it brings the dialog forward.
      if (!IsWindowEnabled(window)) {
        BringBlockingDialogForward(window);
        break;
      }
      // As a dialog does: the control that had the focus gets it back, where the system would give it
      // to the frame (no key reaches a control then).
      if (HIWORD(wparam) == 0) {
        RestoreFocus();
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace vigilato::win32_shell
