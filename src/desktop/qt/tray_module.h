// The tray module: the program's notification-area icon and its two-item menu ("Exibir Monitor",
// "Configurações"). Where the desktop has no notification area yet (the program started before the
// desktop's shell, or a headless session) the module exists with its menu and watches for the area,
// putting the icon up as soon as it appears; until then the program runs without an icon.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_content.h"
#include "app/notification_icon_presence.h"
#include "app/tray_status.h"
#include "app/worker_status.h"

namespace vigilato {

class TDM;
class TSettings;

}  // namespace vigilato

namespace vigilato::qt_shell {

class QtWorkerControl;
class TFrmPrincipal;

class TDMThread : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kDesignedHint = TrayText::kDesignedHint;
  static constexpr const char* kRunningHint = TrayText::kRunningHint;

  // How often the hint, the icon and the notifications follow the worker's status.
  static constexpr int kStatusRefreshIntervalMs = 1000;

  // How often the module looks for a notification area that is not there yet.
  static constexpr int kAreaWatchIntervalMs = 1000;

  // Whether the desktop has a notification area now.
  using AreaProbe = std::function<bool()>;

  // The icon is put up at once when there is a notification area, or else as soon as there is one, and
  // taken down with the module. `area_available` is Qt's own answer unless given.
  TDMThread(QObject* owner, TFrmPrincipal& frm_principal, QtWorkerControl& worker, TSettings& settings,
            TDM& dm, AreaProbe area_available = {});
  ~TDMThread() override;

  // Whether the settings name both a database alias and a host. Uses no state of the module.
  static bool CheckConnection(const TSettings& settings);

  // The worker's status; with one, the hint gains the worker's state as a second line, the icon shows
  // running / paused / failing, and publishing failing for five minutes (and its recovery) is notified.
  using StatusSource = std::function<WorkerStatusSnapshot()>;
  void SetStatusSource(StatusSource source);
  // Reads the status and the worker control's state and shows them; the timer calls it every second.
  void RefreshStatus();
  // The notifications shown so far (also where there is no notification area to show them).
  const std::vector<std::string>& Notifications() const { return notifications_; }

  void mnuExibirMonitorClick();
  void mnuConfiguracoesClick();

  // Whether the icon is really in the notification area.
  bool TrayIconShown() const;
  // Whether the module is still looking for a notification area to put the icon in.
  bool WatchingForArea() const;

  // The components, in declaration order. The menu is declared first so that it outlives the icon.
  std::unique_ptr<QMenu> PopTrayIcon;
  QSystemTrayIcon* TrayIcon;
  QAction* mnuExibirMonitor;
  QAction* N1;
  QAction* mnuConfiguracoes;

 private:
  void DataModuleCreate();
  void ShowIconIfAreaExists();

  TFrmPrincipal& frm_principal_;
  QtWorkerControl& worker_;
  TSettings& settings_;
  TDM& dm_;
  AreaProbe area_available_;
  NotificationIconPresence icon_presence_;
  QTimer* area_watch_;
  StatusSource status_source_;
  QTimer* status_refresh_;
  PublishingAlarm publishing_alarm_;
  std::optional<TrayIconState> icon_state_;
  std::vector<std::string> notifications_;
};

}  // namespace vigilato::qt_shell
