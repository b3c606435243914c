// The main window: a small status window that tells whether the station database is connected and
// which alias and host are configured, and lets the user stop and start the worker and open the
// configuration dialog. Below those, a status area tells what the worker has been doing; while the
// window is shown it is read again every second. It is normally hidden; closing it only hides it again.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/desktop_content.h"
#include "app/worker_status.h"
#include "desktop/qt/status_area_view.h"

namespace vigilato {

class TDM;
class TSettings;
class TThreadMonitoraPreco;

}  // namespace vigilato

namespace vigilato::qt_shell {

class QtWorkerControl;

class TFrmPrincipal : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kCaption = MainWindowText::kCaption;
  static constexpr const char* kConectado = MainWindowText::kConectado;
  static constexpr const char* kDisconectado = MainWindowText::kDisconectado;
  static constexpr const char* kIniciar = MainWindowText::kIniciar;
  static constexpr const char* kParar = MainWindowText::kParar;
  static constexpr int kClientWidth = MainWindowText::kClientWidth;
  static constexpr int kClientHeight = MainWindowText::kClientHeight;

  // `owner` may be null; the worker, the database module and the settings are not owned.
  TFrmPrincipal(QWidget* owner, QtWorkerControl& worker_control, TDM& dm, TSettings& settings);

  // Where the status area's figures come from; without one the area shows a fresh program's.
  using StatusSource = std::function<WorkerStatusSnapshot()>;
  void SetStatusSource(StatusSource source) { status_source_ = std::move(source); }

  // Reads again what the shown window tells (app/main_window_refresh.h) and draws it: the connection
  // status, the alias and host line, the buttons and the status area. Once a second while shown.
  void RefreshStatus();

  void btnIniciarPararClick();
  void btnConfigClick();

  // The components, in declaration order.
  QPushButton* btnConfig;
  QLabel* lbStatus;
  QLabel* lbDatabaseHost;
  QPushButton* btnIniciarParar;
  StatusAreaView* StatusArea;
  bool PodeFechar = false;
  QtWorkerControl& worker_control_;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  // The Start/Stop caption and the enabled buttons follow the worker's real state.
  void ShowWorkerState();
  void ShowConnection(const MainWindowContent& content);
  void ShowButtons(const MainWindowContent& content);
  static void SetTextColor(QLabel* label, const Colour& colour);
  WorkerStatusSnapshot Status() const;

  TDM& dm_;
  TSettings& settings_;
  StatusSource status_source_;
  QTimer* status_refresh_;
};

}  // namespace vigilato::qt_shell
