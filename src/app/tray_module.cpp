#include "app/tray_module.h"

#include <QString>

#include "app/main_window.h"
#include "app/qt_error_box.h"
#include "app/qt_worker_control.h"
#include "app/tray_icon_image.h"
#include "config/settings.h"

namespace vigilato {

TDMThread::TDMThread(QObject* owner, TFrmPrincipal& frm_principal, QtWorkerControl& worker,
                     TSettings& settings)
    : QObject(owner),
      PopTrayIcon(std::make_unique<QMenu>()),
      TrayIcon(new QSystemTrayIcon(this)),
      mnuExibirMonitor(PopTrayIcon->addAction(QStringLiteral("Exibir Monitor"))),
      N1(PopTrayIcon->addSeparator()),
      mnuConfiguracoes(PopTrayIcon->addAction(QStringLiteral("Configurações"))),
      frm_principal_(frm_principal),
      worker_(worker),
      settings_(settings) {
  TrayIcon->setIcon(TrayIconImage());
  TrayIcon->setToolTip(QString::fromUtf8(kDesignedHint));
  // A right click opens the menu; clicks and double clicks on the icon itself do nothing.
  TrayIcon->setContextMenu(PopTrayIcon.get());
  connect(mnuExibirMonitor, &QAction::triggered, this, [this] { mnuExibirMonitorClick(); });
  connect(mnuConfiguracoes, &QAction::triggered, this, [this] { mnuConfiguracoesClick(); });
  DataModuleCreate();
  if (QSystemTrayIcon::isSystemTrayAvailable()) TrayIcon->show();
}

TDMThread::~TDMThread() {
  // The icon goes before its menu.
  TrayIcon->hide();
  delete TrayIcon;
}

void TDMThread::DataModuleCreate() { TrayIcon->setToolTip(QString::fromUtf8(kRunningHint)); }

bool TDMThread::CheckConnection(const TSettings& settings) {
  const SettingsValues values = settings.Values();
  return !values.AliasOrv.empty() && !values.HostClone.empty();
}

bool TDMThread::TrayIconShown() const { return TrayIcon->isVisible(); }

void TDMThread::mnuExibirMonitorClick() {
  // Hiding first makes the window refresh its labels and buttons even when it was already visible.
  frm_principal_.hide();
  frm_principal_.show();
  frm_principal_.raise();
  frm_principal_.activateWindow();
}

void TDMThread::mnuConfiguracoesClick() {
  // The dialog reconnects the database and replaces the settings, so it waits until the worker stands
  // at its gate; the worker goes on afterwards if it was running. The window is refreshed the next
  // time it is shown.
  worker_.RunWhilePaused([this] {
    RunReportingErrors([this] {
      if (settings_.EditParams()) settings_.LoadParams();
    });
  });
}

}  // namespace vigilato
