#include "desktop/qt/main_window.h"

#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QShowEvent>
#include <QString>

#include "app/worker_connection.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "desktop/qt/qt_error_box.h"
#include "desktop/qt/qt_worker_control.h"

namespace vigilato {
namespace {

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kBlack(0, 0, 0);

QString DatabaseHostText(const SettingsValues& values) {
  return QStringLiteral("Alis: %1 HostClone: %2")
      .arg(QString::fromStdString(values.AliasOrv), QString::fromStdString(values.HostClone));
}

}  // namespace

TFrmPrincipal::TFrmPrincipal(QWidget* owner, QtWorkerControl& pThreadMonitoraPreco, TDM& dm,
                             TSettings& settings)
    : QWidget(owner, Qt::Window),
      btnConfig(new QPushButton(QStringLiteral("Configurações"), this)),
      lbStatus(new QLabel(this)),
      lbDatabaseHost(new QLabel(this)),
      btnIniciarParar(new QPushButton(QString::fromUtf8(kIniciar), this)),
      ThreadMonitoraPreco(pThreadMonitoraPreco),
      dm_(dm),
      settings_(settings) {
  setWindowTitle(QString::fromUtf8(kCaption));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  // The button face behind the window; the window keeps its own roles, so its labels go on drawing
  // their text in the window-text colour that shows the connection state.
  QPalette button_face = palette();
  button_face.setColor(QPalette::Window, button_face.color(QPalette::Button));
  setPalette(button_face);
  setAutoFillBackground(true);
  resize(kClientWidth, kClientHeight);

  lbStatus->move(7, 8);
  lbDatabaseHost->move(7, 40);
  btnConfig->setGeometry(337, 4, 105, 33);
  btnIniciarParar->setGeometry(336, 54, 105, 32);
  setTabOrder(btnConfig, btnIniciarParar);

  connect(btnIniciarParar, &QPushButton::clicked, this, [this] { btnIniciarPararClick(); });
  connect(btnConfig, &QPushButton::clicked, this, [this] { btnConfigClick(); });
  connect(&ThreadMonitoraPreco, &QtWorkerControl::StateChanged, this, [this] { ShowWorkerState(); });
  FormCreate();
}

void TFrmPrincipal::FormCreate() { PodeFechar = false; }

void TFrmPrincipal::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the window's own showing, not the framework's showing of a minimised window.
  if (!event->spontaneous()) RunReportingErrors([this] { FormShow(); });
}

void TFrmPrincipal::FormShow() {
  CheckConnection();
  ShowWorkerState();
}

void TFrmPrincipal::CheckConnection() {
  if (dm_.Connected()) {
    lbStatus->setText(QString::fromUtf8(kConectado));
    SetTextColor(lbStatus, kBlue);
    SetTextColor(lbDatabaseHost, kBlack);
  } else {
    lbStatus->setText(QString::fromUtf8(kDisconectado));
    SetTextColor(lbStatus, kRed);
    SetTextColor(lbDatabaseHost, kGrey);
  }
  lbDatabaseHost->setText(DatabaseHostText(settings_.Values()));
  lbStatus->adjustSize();
  lbDatabaseHost->adjustSize();
}

void TFrmPrincipal::ShowWorkerState() {
  switch (ThreadMonitoraPreco.CurrentState()) {
    case QtWorkerControl::State::Paused:
      btnIniciarParar->setText(QString::fromUtf8(kIniciar));
      btnIniciarParar->setEnabled(true);
      btnConfig->setEnabled(true);
      break;
    case QtWorkerControl::State::Running:
      btnIniciarParar->setText(QString::fromUtf8(kParar));
      btnIniciarParar->setEnabled(true);
      btnConfig->setEnabled(false);
      break;
    case QtWorkerControl::State::Pausing:
      // "Iniciar" and the settings button wait until the worker has really stopped at its gate.
      btnIniciarParar->setText(QString::fromUtf8(kParar));
      btnIniciarParar->setEnabled(false);
      btnConfig->setEnabled(false);
      break;
  }
}

void TFrmPrincipal::btnIniciarPararClick() {
  RunReportingErrors([this] {
    if (ThreadMonitoraPreco.CurrentState() == QtWorkerControl::State::Running) {
      ThreadMonitoraPreco.Pause();
    } else {
      // A worker whose database is not connected may be started: it reconnects at its next cycle.
      ThreadMonitoraPreco.Resume();
    }
    ShowWorkerState();
  });
}

void TFrmPrincipal::btnConfigClick() {
  // The button is enabled only while the worker is paused; going through the worker control keeps the
  // dialog away from a running worker all the same.
  ThreadMonitoraPreco.RunWhilePaused([this] {
    RunReportingErrors([this] {
      EditSettingsAndReconnect(settings_, ThreadMonitoraPreco.Worker(), dm_);
      // Also after a cancel: the worker has connected to the saved alias again, or failed to.
      CheckConnection();
    });
  });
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

void TFrmPrincipal::SetTextColor(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

}  // namespace vigilato
