// The tray module: the program's notification-area icon with its hint and its two-item menu ("Exibir
// Monitor", "Configurações"), owned by a hidden window. The icon is put up again whenever the
// notification area is made anew (Explorer restarted: the "TaskbarCreated" message). Until an add has
// succeeded (no notification area yet, the program started before the desktop's shell, or one that
// refuses adds while Explorer is busy at log-on) the module tries again every second, taking out first
// what a failed add may have put up all the same. The icon is loaded at the small-icon size of the
// moment, and again when the area is made anew or the scale changes. The hint, the
// icon's badge and the notifications follow the worker's status every second; the notification area is
// told only what changed.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/notification_icon_presence.h"
#include "app/tray_status.h"
#include "app/worker_status.h"

namespace vigilato {

class ServiceView;
class TDM;
class TSettings;

}  // namespace vigilato

namespace vigilato::win32_shell {

class Win32WorkerControl;
class TFrmPrincipal;

class TDMThread {
 public:
  enum MenuItem : UINT { kMnuExibirMonitor = 1, kMnuConfiguracoes = 2 };
  static constexpr UINT kIconId = 1;
  static constexpr UINT kIconMessage = WM_APP + 10;
  static constexpr UINT_PTR kAreaWatchTimer = 1;
  static constexpr UINT_PTR kStatusTimer = 2;
  static constexpr UINT kAreaWatchIntervalMs = 1000;
  static constexpr UINT kStatusRefreshIntervalMs = 1000;
  static constexpr const wchar_t* kWindowClass = L"TDMThread";

  // Whether the desktop has a notification area now; the taskbar's window unless given.
  using AreaProbe = std::function<bool()>;
  // What the notification area is told (Shell_NotifyIconW unless given); true when it took it.
  using NotifyIcon = std::function<bool(DWORD message, NOTIFYICONDATAW& data)>;
  using StatusSource = std::function<WorkerStatusSnapshot()>;

  TDMThread(TFrmPrincipal& frm_principal, Win32WorkerControl& worker, TSettings& settings, TDM& dm,
            AreaProbe area_available = {}, NotifyIcon notify_icon = {});
  // Takes the icon down.
  ~TDMThread();
  TDMThread(const TDMThread&) = delete;
  TDMThread& operator=(const TDMThread&) = delete;

  // Whether the settings name both a database alias and a host. Uses no state of the module.
  static bool CheckConnection(const TSettings& settings);

  // With a status source the hint gains the worker's state as a second line, the icon shows running /
  // paused / failing, and publishing failing for five minutes (and its recovery) is notified.
  void SetStatusSource(StatusSource source);
  void RefreshStatus();
  // From now on the tray shows the Windows service's state through `view` (not owned), asks it every
  // second, and shows the messages the service had for the user.
  void ViewService(ServiceView* view);

  // TrackPopupMenuEx's flags for the system's menu drop alignment (SM_MENUDROPALIGNMENT: non-zero when
  // menus open to the left of their point).
  static UINT MenuFlags(int menu_drop_alignment);

  void mnuExibirMonitorClick();
  void mnuConfiguracoesClick();

  // What the icon shows, as last given to the notification area.
  std::string Hint() const;
  std::optional<TrayIconState> IconState() const { return icon_state_; }
  bool TrayIconShown() const { return icon_shown_; }
  bool WatchingForArea() const { return watching_for_area_; }
  const std::vector<std::string>& Notifications() const { return notifications_; }
  // How many times the icon has been added to the notification area (again after "TaskbarCreated").
  int TimesIconAdded() const { return times_added_; }

  HWND Window() const { return window_; }
  HMENU PopTrayIcon() const { return menu_; }

  void Attach(HWND window) { window_ = window; }
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  void DataModuleCreate();
  // Adds the icon when it is due, and looks again every second while it is not up.
  void TryToAddIcon();
  bool AddIcon();
  void ModifyIcon(UINT flags);
  void OpenMenu(POINT at);
  // The icon of a state, the tray's own (destroyed when replaced).
  HICON IconFor(std::optional<TrayIconState> state) const;
  // The icon of the current state loaded anew at today's size, and the area told when asked.
  void ReloadIcon(bool tell_area);

  TFrmPrincipal& frm_principal_;
  Win32WorkerControl& worker_;
  TSettings& settings_;
  TDM& dm_;
  AreaProbe area_available_;
  NotifyIcon notify_icon_;
  NotificationIconPresence icon_presence_;
  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  UINT taskbar_created_ = 0;
  NOTIFYICONDATAW icon_{};
  bool icon_shown_ = false;
  // An add was tried since the icon was last known to be out of the area.
  bool add_tried_ = false;
  bool watching_for_area_ = false;
  int times_added_ = 0;
  StatusSource status_source_;
  ServiceView* service_view_ = nullptr;
  PublishingAlarm publishing_alarm_;
  std::optional<TrayIconState> icon_state_;
  std::vector<std::string> notifications_;
};

}  // namespace vigilato::win32_shell
