#include "desktop/qt/main_window.h"

#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QHideEvent>
#include <QPalette>
#include <QShowEvent>
#include <QString>
#include <algorithm>

#include "app/error_box.h"
#include "app/main_window_refresh.h"
#include "app/worker_connection.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "desktop/qt/qt_worker_control.h"
#include "log/daily_log.h"

namespace vigilato::qt_shell {

TFrmPrincipal::TFrmPrincipal(QWidget* owner, QtWorkerControl& worker_control, TDM& dm, TSettings& settings)
    : QWidget(owner, Qt::Window),
      btnConfig(new QPushButton(QString::fromUtf8(MainWindowText::kConfiguracoes), this)),
      lbStatus(new QLabel(this)),
      lbDatabaseHost(new QLabel(this)),
      btnIniciarParar(new QPushButton(QString::fromUtf8(kIniciar), this)),
      StatusArea(new StatusAreaView(this)),
      worker_control_(worker_control),
      dm_(dm),
      settings_(settings),
      status_refresh_(new QTimer(this)) {
  setWindowTitle(QString::fromUtf8(kCaption));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  // The button face behind the window; the window keeps its own roles, so its labels go on drawing
  // their text in the window-text colour that shows the connection state.
  QPalette button_face = palette();
  button_face.setColor(QPalette::Window, button_face.color(QPalette::Button));
  setPalette(button_face);
  setAutoFillBackground(true);
  StatusArea->move(7, MainWindowText::kStatusAreaTop);
  RefreshStatus();  // lays the status area out
  resize(kClientWidth, std::max(kClientHeight, StatusArea->geometry().bottom() + 8));

  lbStatus->move(7, 8);
  lbDatabaseHost->move(7, 40);
  btnConfig->setGeometry(337, 4, 105, 33);
  btnIniciarParar->setGeometry(336, 54, 105, 32);
  setTabOrder(btnConfig, btnIniciarParar);

  connect(btnIniciarParar, &QPushButton::clicked, this, [this] { btnIniciarPararClick(); });
  connect(btnConfig, &QPushButton::clicked, this, [this] { btnConfigClick(); });
  connect(&worker_control_, &QtWorkerControl::StateChanged, this, [this] { ShowWorkerState(); });
  status_refresh_->setInterval(kStatusRefreshMilliseconds);
  connect(status_refresh_, &QTimer::timeout, this, [this] { RefreshStatus(); });
  FormCreate();
}

void TFrmPrincipal::FormCreate() { PodeFechar = false; }

void TFrmPrincipal::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the window's own showing, not the framework's showing of a minimised window.
  if (!event->spontaneous()) RunReportingErrors([this] { FormShow(); });
}

void TFrmPrincipal::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  status_refresh_->stop();
}

void TFrmPrincipal::FormShow() {
  RefreshStatus();
  status_refresh_->start();
}

WorkerStatusSnapshot TFrmPrincipal::Status() const {
  return status_source_ ? status_source_() : WorkerStatusSnapshot{};
}

void TFrmPrincipal::RefreshStatus() {
  const MainWindowRefresh refresh =
      RefreshMainWindow(worker_control_.CurrentState(), Status(), dm_, settings_.Values(), DailyLogFolder());
  ShowConnection(refresh.window);
  ShowButtons(refresh.window);
  StatusArea->Show(refresh.status_area);
}

void TFrmPrincipal::ShowConnection(const MainWindowContent& content) {
  lbStatus->setText(QString::fromStdString(content.status_text));
  SetTextColor(lbStatus, content.status_colour);
  lbDatabaseHost->setText(QString::fromStdString(content.database_host_text));
  SetTextColor(lbDatabaseHost, content.database_host_colour);
  lbStatus->adjustSize();
  lbDatabaseHost->adjustSize();
}

void TFrmPrincipal::ShowWorkerState() {
  MainWindowContent content;
  DescribeWorkerButtons(worker_control_.CurrentState(), content);
  ShowButtons(content);
}

void TFrmPrincipal::ShowButtons(const MainWindowContent& content) {
  btnIniciarParar->setText(QString::fromStdString(content.start_stop_caption));
  btnIniciarParar->setEnabled(content.start_stop_enabled);
  btnConfig->setEnabled(content.config_enabled);
}

void TFrmPrincipal::btnIniciarPararClick() {
  RunReportingErrors([this] {
    StartOrStop(worker_control_.Model());
    ShowWorkerState();
  });
}

void TFrmPrincipal::btnConfigClick() {
  // The button is enabled only while the worker is paused; going through the worker control keeps the
  // dialog away from a running worker all the same. The window reads the connection again afterwards,
  // also after a cancel: the worker has connected to the saved alias again, or failed to.
  OpenSettingsWhilePaused(worker_control_.Model(), settings_, dm_, ShowErrorBox, [this] { RefreshStatus(); });
}

void TFrmPrincipal::closeEvent(QCloseEvent* event) {
  // Every close request is refused and hides the window instead; the program has no exit command.
  if (PodeFechar) {
    event->accept();
    return;
  }
  event->ignore();
  hide();
}

void TFrmPrincipal::SetTextColor(QLabel* label, const Colour& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(colour.red, colour.green, colour.blue));
  label->setPalette(palette);
}

}  // namespace vigilato::qt_shell
