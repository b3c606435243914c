#include "desktop/qt/tray_module.h"

#include <QString>
#include <utility>

#include "app/error_box.h"
#include "app/worker_connection.h"
#include "config/settings.h"
#include "desktop/qt/main_window.h"
#include "desktop/qt/qt_worker_control.h"
#include "desktop/qt/tray_icon_image.h"

namespace vigilato::qt_shell {

TDMThread::TDMThread(QObject* owner, TFrmPrincipal& frm_principal, QtWorkerControl& worker,
                     TSettings& settings, TDM& dm, AreaProbe area_available)
    : QObject(owner),
      PopTrayIcon(std::make_unique<QMenu>()),
      TrayIcon(new QSystemTrayIcon(this)),
      mnuExibirMonitor(PopTrayIcon->addAction(QString::fromUtf8(TrayText::kExibirMonitor))),
      N1(PopTrayIcon->addSeparator()),
      mnuConfiguracoes(PopTrayIcon->addAction(QString::fromUtf8(TrayText::kConfiguracoes))),
      frm_principal_(frm_principal),
      worker_(worker),
      settings_(settings),
      dm_(dm),
      area_available_(area_available ? std::move(area_available) : &QSystemTrayIcon::isSystemTrayAvailable),
      area_watch_(new QTimer(this)),
      status_refresh_(new QTimer(this)) {
  TrayIcon->setIcon(TrayIconImage());
  TrayIcon->setToolTip(QString::fromUtf8(kDesignedHint));
  // A right click opens the menu; a double click opens the monitor window, as users expect of an icon.
  TrayIcon->setContextMenu(PopTrayIcon.get());
  connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) mnuExibirMonitorClick();
  });
  connect(mnuExibirMonitor, &QAction::triggered, this, [this] { mnuExibirMonitorClick(); });
  connect(mnuConfiguracoes, &QAction::triggered, this, [this] { mnuConfiguracoesClick(); });
  DataModuleCreate();
  status_refresh_->setInterval(kStatusRefreshIntervalMs);
  connect(status_refresh_, &QTimer::timeout, this, [this] { RefreshStatus(); });
  area_watch_->setInterval(kAreaWatchIntervalMs);
  connect(area_watch_, &QTimer::timeout, this, [this] { ShowIconIfAreaExists(); });
  ShowIconIfAreaExists();
  if (!icon_presence_.IconUp()) area_watch_->start();
}

TDMThread::~TDMThread() {
  // The icon goes before its menu.
  TrayIcon->hide();
  delete TrayIcon;
}

void TDMThread::SetStatusSource(StatusSource source) {
  status_source_ = std::move(source);
  status_refresh_->start();
  RefreshStatus();
}

void TDMThread::RefreshStatus() {
  if (!status_source_) return;
  const WorkerStatusSnapshot status = status_source_();
  const WorkerControl::State state = worker_.CurrentState();
  TrayIcon->setToolTip(QString::fromStdString(TrayHint(state, status)));
  const TrayIconState icon_state = IconState(state, status);
  if (icon_state != icon_state_) {
    icon_state_ = icon_state;
    TrayIcon->setIcon(TrayIconImage(icon_state));
  }
  if (const std::optional<std::string> note =
          publishing_alarm_.Check(status, std::chrono::system_clock::now())) {
    notifications_.push_back(*note);
    TrayIcon->showMessage(QString::fromUtf8(TrayText::kRunningHint), QString::fromStdString(*note));
  }
}

void TDMThread::DataModuleCreate() { TrayIcon->setToolTip(QString::fromUtf8(kRunningHint)); }

bool TDMThread::CheckConnection(const TSettings& settings) {
  return SettingsNameAliasAndHost(settings.Values());
}

bool TDMThread::TrayIconShown() const { return TrayIcon->isVisible(); }

bool TDMThread::WatchingForArea() const { return area_watch_->isActive(); }

void TDMThread::ShowIconIfAreaExists() {
  if (!icon_presence_.AddDue(area_available_())) return;
  area_watch_->stop();
  // Qt tells no outcome; it adds the icon again itself when the area is made anew.
  TrayIcon->show();
  icon_presence_.AddTried(true);
}

void TDMThread::mnuExibirMonitorClick() {
  // Hiding first makes the window refresh its labels and buttons even when it was already visible.
  frm_principal_.hide();
  frm_principal_.show();
  frm_principal_.raise();
  frm_principal_.activateWindow();
}

void TDMThread::mnuConfiguracoesClick() {
  // The dialog reconnects the database and replaces the settings, so it waits until the worker stands
  // at its gate; the worker goes on afterwards, connected to the saved settings, if it was running.
  // The window is refreshed the next time it is shown.
  OpenSettingsWhilePaused(worker_.Model(), settings_, dm_, ShowErrorBox);
}

}  // namespace vigilato::qt_shell
