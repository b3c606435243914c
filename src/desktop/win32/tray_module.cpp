#include "desktop/win32/tray_module.h"

#include <chrono>
#include <cwchar>
#include <utility>

#include "app/desktop_content.h"
#include "app/error_box.h"
#include "app/service_view.h"
#include "app/worker_connection.h"
#include "config/settings.h"
#include "desktop/win32/main_window.h"
#include "desktop/win32/shell_object_count.h"
#include "desktop/win32/win32_resources.h"
#include "desktop/win32/win32_text.h"
#include "desktop/win32/win32_window.h"
#include "desktop/win32/win32_worker_control.h"

namespace vigilato::win32_shell {
namespace {

bool TaskbarExists() { return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr; }

bool NotifyShell(DWORD message, NOTIFYICONDATAW& data) { return Shell_NotifyIconW(message, &data) != FALSE; }

// The small icon at the size the system asks for now, the program's own: LoadIconMetric makes it from the
// picture drawn for that size. (A shared icon, LR_SHARED, would keep the size it was first loaded at,
// whatever size is asked later.) Windows without it (before Vista, or no common controls 6) get the
// small-icon size of LoadImage.
HICON LoadSmallIcon(int resource) {
  using LoadIconMetricFunction = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, HICON*);
  constexpr int kLimSmall = 0;
  static const auto load_icon_metric = reinterpret_cast<LoadIconMetricFunction>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"comctl32.dll"), "LoadIconMetric")));
  HICON icon = nullptr;
  if (load_icon_metric == nullptr ||
      FAILED(load_icon_metric(ProgramInstance(), MAKEINTRESOURCEW(resource), kLimSmall, &icon))) {
    const int size = GetSystemMetrics(SM_CXSMICON);
    icon = static_cast<HICON>(
        LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(resource), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  }
  if (icon != nullptr) NoteMade(ShellObject::kIcon);
  return icon;
}

void DestroyOwnIcon(HICON icon) {
  if (icon != nullptr && DestroyIcon(icon)) NoteReleased(ShellObject::kIcon);
}

template <std::size_t N>
void CopyText(wchar_t (&target)[N], const std::string& text) {
  std::wstring wide = Widen(text);
  // The notification area keeps only so many characters; the rest is cut.
  if (wide.size() >= N) wide.resize(N - 1);
  std::wmemcpy(target, wide.c_str(), wide.size() + 1);
}

}  // namespace

TDMThread::TDMThread(TFrmPrincipal& frm_principal, Win32WorkerControl& worker, TSettings& settings, TDM& dm,
                     AreaProbe area_available, NotifyIcon notify_icon)
    : frm_principal_(frm_principal),
      worker_(worker),
      settings_(settings),
      dm_(dm),
      area_available_(area_available ? std::move(area_available) : TaskbarExists),
      notify_icon_(notify_icon ? std::move(notify_icon) : NotifyShell) {
  RegisterWindowClass(kWindowClass, ObjectWindowProc<TDMThread>, nullptr);
  // A hidden top-level window, not a message-only one: only top-level windows hear the broadcast that
  // the notification area has been made anew.
  CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                  ProgramInstance(), this);
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  menu_ = CreatePopupMenu();
  if (menu_ != nullptr) NoteMade(ShellObject::kMenu);
  AppendMenuW(menu_, MF_STRING, kMnuExibirMonitor, Widen(TrayText::kExibirMonitor).c_str());
  AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu_, MF_STRING, kMnuConfiguracoes, Widen(TrayText::kConfiguracoes).c_str());

  icon_.cbSize = sizeof(icon_);
  icon_.hWnd = window_;
  icon_.uID = kIconId;
  icon_.uCallbackMessage = kIconMessage;
  icon_.hIcon = IconFor(std::nullopt);
  CopyText(icon_.szTip, TrayText::kDesignedHint);
  DataModuleCreate();
  TryToAddIcon();
}

TDMThread::~TDMThread() {
  // An add that was answered with a failure may have put the icon up all the same.
  if (icon_shown_ || add_tried_) notify_icon_(NIM_DELETE, icon_);
  DestroyOwnIcon(icon_.hIcon);
  DestroyWindow(window_);
  if (menu_ != nullptr && DestroyMenu(menu_)) NoteReleased(ShellObject::kMenu);
}

void TDMThread::DataModuleCreate() { CopyText(icon_.szTip, TrayText::kRunningHint); }

bool TDMThread::CheckConnection(const TSettings& settings) {
  return SettingsNameAliasAndHost(settings.Values());
}

HICON TDMThread::IconFor(std::optional<TrayIconState> state) const {
  int resource = IDI_VIGILATO;
  if (state == TrayIconState::Running) resource = IDI_TRAY_RUNNING;
  if (state == TrayIconState::Paused) resource = IDI_TRAY_PAUSED;
  if (state == TrayIconState::Failing) resource = IDI_TRAY_FAILING;
  return LoadSmallIcon(resource);
}

void TDMThread::ReloadIcon(bool tell_area) {
  HICON previous = icon_.hIcon;
  icon_.hIcon = IconFor(icon_state_);
  if (tell_area) ModifyIcon(NIF_ICON);
  // Only once the area has the new one.
  DestroyOwnIcon(previous);
}

bool TDMThread::AddIcon() {
  // An add that failed may have been a time-out of a busy shell at log-on that put the icon up all the
  // same: every later add would then fail as a duplicate. So a retry takes it out first.
  if (add_tried_) notify_icon_(NIM_DELETE, icon_);
  add_tried_ = true;
  icon_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  if (!notify_icon_(NIM_ADD, icon_)) return false;
  // Without version 4 the icon's messages would come in the old form the module does not read.
  icon_.uVersion = NOTIFYICON_VERSION_4;
  if (!notify_icon_(NIM_SETVERSION, icon_)) {
    notify_icon_(NIM_DELETE, icon_);
    add_tried_ = false;
    return false;
  }
  ++times_added_;
  icon_shown_ = true;
  return true;
}

void TDMThread::ModifyIcon(UINT flags) {
  icon_.uFlags = flags;
  if (icon_shown_) notify_icon_(NIM_MODIFY, icon_);
}

void TDMThread::TryToAddIcon() {
  if (icon_presence_.AddDue(area_available_())) icon_presence_.AddTried(AddIcon());
  const bool watch = !icon_presence_.IconUp();
  if (watch && !watching_for_area_) StartTimer(window_, kAreaWatchTimer, kAreaWatchIntervalMs);
  if (!watch && watching_for_area_) StopTimer(window_, kAreaWatchTimer);
  watching_for_area_ = watch;
}

void TDMThread::SetStatusSource(StatusSource source) {
  status_source_ = std::move(source);
  StartTimer(window_, kStatusTimer, kStatusRefreshIntervalMs);
  RefreshStatus();
}

void TDMThread::ViewService(ServiceView* view) {
  service_view_ = view;
  RefreshStatus();
}

void TDMThread::RefreshStatus() {
  if (!status_source_) return;
  // Over the service the tray's timer is the program's pulse: the service is asked every second, also
  // while the window is hidden.
  if (service_view_ != nullptr) service_view_->Refresh(std::chrono::system_clock::now());
  const WorkerStatusSnapshot status = status_source_();
  const WorkerControl::State state =
      service_view_ != nullptr ? service_view_->WorkerState() : worker_.CurrentState();
  // Each change is a synchronous call into Explorer: only what changed is sent.
  UINT flags = 0;
  const std::wstring previous_tip = icon_.szTip;
  CopyText(icon_.szTip, TrayHint(state, status));
  if (previous_tip != icon_.szTip) flags |= NIF_TIP | NIF_SHOWTIP;
  const TrayIconState icon_state = vigilato::IconState(state, status);
  HICON replaced = nullptr;
  if (icon_state != icon_state_) {
    icon_state_ = icon_state;
    replaced = icon_.hIcon;
    icon_.hIcon = IconFor(icon_state);
    flags |= NIF_ICON;
  }
  if (flags != 0) ModifyIcon(flags);
  DestroyOwnIcon(replaced);
  if (const std::optional<std::string> note =
          publishing_alarm_.Check(status, std::chrono::system_clock::now())) {
    notifications_.push_back(*note);
    CopyText(icon_.szInfoTitle, TrayText::kRunningHint);
    CopyText(icon_.szInfo, *note);
    icon_.dwInfoFlags = NIIF_WARNING;
    ModifyIcon(NIF_INFO);
  }
  // Last: a message's dialog serves the thread's messages, this timer's among them, until it is closed.
  // The view is taken once: the desktop may take the worker over while a dialog is open, and the view it
  // gives up stays alive (DesktopSession) but is no longer this module's.
  if (ServiceView* const view = service_view_; view != nullptr) {
    for (const std::string& refusal : view->TakeRefusals()) ShowErrorBox(refusal);
    view->DeliverNewMessages(CurrentUserNotifier());
  }
}

std::string TDMThread::Hint() const { return Narrow(icon_.szTip); }

void TDMThread::mnuExibirMonitorClick() {
  // Showing hides first, which refreshes the window's labels and buttons even when it was visible.
  frm_principal_.Show();
}

void TDMThread::mnuConfiguracoesClick() {
  // Over the service the window's command serves: the dialog, then the service told.
  if (service_view_ != nullptr) {
    frm_principal_.btnConfigClick();
    return;
  }
  // The dialog reconnects the database and replaces the settings, so it waits until the worker stands at
  // its gate; the worker goes on afterwards, connected to the saved settings, if it was running. The
  // window is refreshed the next time it is shown.
  OpenSettingsWhilePaused(worker_.Model(), settings_, dm_, ShowErrorBox);
}

UINT TDMThread::MenuFlags(int menu_drop_alignment) {
  return TPM_RIGHTBUTTON | (menu_drop_alignment != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
}

void TDMThread::OpenMenu(POINT at) {
  // The menu closes when the user clicks elsewhere only if its owner is the foreground window.
  SetForegroundWindow(window_);
  TrackPopupMenuEx(menu_, MenuFlags(GetSystemMetrics(SM_MENUDROPALIGNMENT)), at.x, at.y, window_, nullptr);
  PostMessageW(window_, WM_NULL, 0, 0);
}

LRESULT TDMThread::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == taskbar_created_ && taskbar_created_ != 0) {
    // Explorer restarted, or the notification area appeared: the icon is put up anew.
    // An icon the area still knows (a message sent by another program) is taken out first, so the
    // adding cannot fail for it.
    if (icon_shown_) notify_icon_(NIM_DELETE, icon_);
    icon_shown_ = false;
    add_tried_ = false;
    // The new area may be on a monitor of another scale: the icon is loaded at its size.
    ReloadIcon(false);
    icon_presence_.AreaMadeAnew();
    TryToAddIcon();
    return 0;
  }
  switch (message) {
    case kIconMessage:
      // Version 4: the event in the low word of lparam, the anchor point in wparam.
      switch (LOWORD(lparam)) {
        case WM_CONTEXTMENU:
          OpenMenu(POINT{static_cast<short>(LOWORD(wparam)), static_cast<short>(HIWORD(wparam))});
          break;
        case WM_LBUTTONDBLCLK:
          // A double click opens the monitor window, as users expect of an icon.
          mnuExibirMonitorClick();
          break;
        default:
          break;
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == kMnuExibirMonitor) RunReportingErrors([this] { mnuExibirMonitorClick(); });
      if (LOWORD(wparam) == kMnuConfiguracoes) mnuConfiguracoesClick();
      return 0;
    case WM_DPICHANGED:
    case WM_DISPLAYCHANGE:
      // A scaling change: the small icon has another size now.
      ReloadIcon(true);
      return 0;
    case WM_TIMER:
      if (wparam == kAreaWatchTimer) TryToAddIcon();
      if (wparam == kStatusTimer) RunReportingErrors([this] { RefreshStatus(); });
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace vigilato::win32_shell
