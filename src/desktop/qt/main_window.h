// The main window: a small status window that tells whether the station database is connected and
// which alias and host are configured, and lets the user stop and start the worker and open the
// configuration dialog. It is normally hidden; closing it only hides it again.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "app/desktop_content.h"

namespace vigilato {

class QtWorkerControl;
class TDM;
class TSettings;
class TThreadMonitoraPreco;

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
  TFrmPrincipal(QWidget* owner, QtWorkerControl& pThreadMonitoraPreco, TDM& dm, TSettings& settings);

  // Refreshes the connection status and the alias and host line.
  void CheckConnection();

  void btnIniciarPararClick();
  void btnConfigClick();

  // The components, in declaration order.
  QPushButton* btnConfig;
  QLabel* lbStatus;
  QLabel* lbDatabaseHost;
  QPushButton* btnIniciarParar;
  bool PodeFechar = false;
  QtWorkerControl& ThreadMonitoraPreco;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  // The Start/Stop caption and the enabled buttons follow the worker's real state.
  void ShowWorkerState();
  static void SetTextColor(QLabel* label, const Colour& colour);

  TDM& dm_;
  TSettings& settings_;
};

}  // namespace vigilato
