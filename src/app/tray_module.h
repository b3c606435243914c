// The tray module: the program's notification-area icon and its two-item menu ("Exibir Monitor",
// "Configurações"). Where the desktop has no notification area (a headless session) the module still
// exists with its menu, and the program runs without an icon.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

namespace vigilato {

class QtWorkerControl;
class TFrmPrincipal;
class TSettings;

class TDMThread : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kDesignedHint = "Varnel Monitor Aurimo";
  static constexpr const char* kRunningHint = "Varnel Monitor de Preços - Running";

  // The icon is put up at once (when there is a notification area) and taken down with the module.
  TDMThread(QObject* owner, TFrmPrincipal& frm_principal, QtWorkerControl& worker, TSettings& settings);
  ~TDMThread() override;

  // Whether the settings name both a database alias and a host. Uses no state of the module.
  static bool CheckConnection(const TSettings& settings);

  void mnuExibirMonitorClick();
  void mnuConfiguracoesClick();

  // Whether the icon is really in the notification area.
  bool TrayIconShown() const;

  // The components, in declaration order. The menu is declared first so that it outlives the icon.
  std::unique_ptr<QMenu> PopTrayIcon;
  QSystemTrayIcon* TrayIcon;
  QAction* mnuExibirMonitor;
  QAction* N1;
  QAction* mnuConfiguracoes;

 private:
  void DataModuleCreate();

  TFrmPrincipal& frm_principal_;
  QtWorkerControl& worker_;
  TSettings& settings_;
};

}  // namespace vigilato
