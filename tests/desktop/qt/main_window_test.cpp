// The main window and the tray module over a real station database and the real worker.
#include <QFontInfo>
#include <QMessageBox>
#include <QtTest>
#include <cstdlib>
#include <stdexcept>

#include "desktop/qt/main_window.h"

#include "app/worker_status.h"
#include "desktop/qt/tray_icon_image.h"
#include "desktop/qt/tray_module.h"
#include "desktop_station.h"
#include "modal_watcher.h"

namespace vigilato::qt_shell {
namespace {

using testing::DesktopStation;
using State = QtWorkerControl::State;

QColor TextColor(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

// Whether the label is really drawn in `color`: some of its pixels are that colour, or near it where
// the text is smoothed.
bool DrawnIn(QLabel* label, const QColor& color) {
  const QImage image = label->grab().toImage();
  int matching = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      const int distance = std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                           std::abs(pixel.blue() - color.blue());
      if (distance < 60) ++matching;
    }
  }
  return matching >= 10;
}

// The widget the Tab key moves to from `widget`.
QWidget* NextTabStop(QWidget* widget) {
  QWidget* next = widget->nextInFocusChain();
  while (next != widget && (next->focusPolicy() & Qt::TabFocus) == 0) next = next->nextInFocusChain();
  return next;
}

struct Desktop {
  DesktopStation station;
  TFrmPrincipal window{nullptr, station.Control(), station.Dm(), station.Settings()};
  TDMThread tray{nullptr, window, station.Control(), station.Settings(), station.Dm()};
};

// Starts the worker and waits until it has really left its gate.
void StartWorker(DesktopStation& station) {
  station.Worker().SetActive(true);
  station.Control().Resume();
  QTRY_VERIFY(!station.Worker().IsPaused());
}

// Closes the latch and waits until the worker is held before one of its steps.
void HoldWorkerInsideCycle(DesktopStation& station) {
  station.Latch().Close();
  QTRY_VERIFY_WITH_TIMEOUT(station.Latch().WorkerWaiting(), 20000);
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::SilenceOffscreenRaiseWarning(); }

  void layoutAndCaption() {
    DesktopStation station;
    TFrmPrincipal window(nullptr, station.Control(), station.Dm(), station.Settings());
    QCOMPARE(window.windowTitle(), QStringLiteral("Monitorador de troca de preços"));
    // The window's own controls keep their places; the status area below them makes it taller.
    QCOMPARE(window.width(), 447);
    QCOMPARE(window.StatusArea->pos(), QPoint(7, 100));
    QCOMPARE(window.height(), window.StatusArea->geometry().bottom() + 8);
    QVERIFY(window.height() > 201);
    QCOMPARE(window.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(window.font().pointSize(), 8);
    QCOMPARE(window.lbStatus->pos(), QPoint(7, 8));
    QCOMPARE(window.lbDatabaseHost->pos(), QPoint(7, 40));
    QCOMPARE(window.btnConfig->geometry(), QRect(337, 4, 105, 33));
    QCOMPARE(window.btnIniciarParar->geometry(), QRect(336, 54, 105, 32));
    QCOMPARE(window.btnConfig->text(), QStringLiteral("Configurações"));
    QCOMPARE(window.btnIniciarParar->text(), QStringLiteral("Iniciar"));
    QCOMPARE(NextTabStop(window.btnConfig), window.btnIniciarParar);
    QCOMPARE(NextTabStop(window.btnIniciarParar), window.StatusArea->OpenLogFolderButton());
    QCOMPARE(NextTabStop(window.StatusArea->OpenLogFolderButton()), window.btnConfig);
    QVERIFY(!window.PodeFechar);
    QVERIFY(!window.isVisible());
  }

  void statusTexts_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("statusColor");
    QTest::addColumn<QColor>("hostColor");
    QTest::newRow("connected") << true << "Banco de dados Conectado" << QColor(0, 0, 255) << QColor(0, 0, 0);
    QTest::newRow("disconnected") << false << "Banco de dados Disconectado" << QColor(255, 0, 0)
                                  << QColor(128, 128, 128);
  }

  void statusTexts() {
    QFETCH(bool, connected);
    QFETCH(QString, status);
    QFETCH(QColor, statusColor);
    QFETCH(QColor, hostColor);
    DesktopStation station;
    if (connected) station.Connect();
    TFrmPrincipal window(nullptr, station.Control(), station.Dm(), station.Settings());
    window.show();
    QCOMPARE(window.lbStatus->text(), status);
    QCOMPARE(TextColor(window.lbStatus), statusColor);
    QCOMPARE(TextColor(window.lbDatabaseHost), hostColor);
    QVERIFY(DrawnIn(window.lbStatus, statusColor));
    QVERIFY(DrawnIn(window.lbDatabaseHost, hostColor));
    QCOMPARE(window.lbDatabaseHost->text(), QStringLiteral("Alis: ESTACAO HostClone: CAIXA01"));
    // Auto-sized labels show their whole text.
    QVERIFY(window.lbDatabaseHost->width() >= window.lbDatabaseHost->sizeHint().width());
    // The worker is paused, as the program creates it.
    QCOMPARE(window.btnIniciarParar->text(), QStringLiteral("Iniciar"));
    QVERIFY(window.btnConfig->isEnabled());
  }

  void startAndStopFollowTheRealWorker() {
    DesktopStation station;
    station.Connect();
    station.Worker().SetActive(true);
    TFrmPrincipal window(nullptr, station.Control(), station.Dm(), station.Settings());
    window.show();

    QTest::mouseClick(window.btnIniciarParar, Qt::LeftButton);
    QCOMPARE(window.btnIniciarParar->text(), QStringLiteral("Parar"));
    QVERIFY(!window.btnConfig->isEnabled());
    QTRY_VERIFY(!station.Worker().IsPaused());

    // Stopped while inside a cycle: "Iniciar" and the settings button wait for the worker's gate.
    HoldWorkerInsideCycle(station);
    QTest::mouseClick(window.btnIniciarParar, Qt::LeftButton);
    QCOMPARE(station.Control().CurrentState(), State::Pausing);
    QCOMPARE(window.btnIniciarParar->text(), QStringLiteral("Parar"));
    QVERIFY(!window.btnIniciarParar->isEnabled());
    QVERIFY(!window.btnConfig->isEnabled());
    QTest::qWait(100);
    QCOMPARE(window.btnIniciarParar->text(), QStringLiteral("Parar"));

    station.Latch().Open();
    QTRY_COMPARE(window.btnIniciarParar->text(), QStringLiteral("Iniciar"));
    QVERIFY(station.Worker().IsPaused());
    QVERIFY(window.btnIniciarParar->isEnabled());
    QVERIFY(window.btnConfig->isEnabled());

    // A paused worker leaves the database alone.
    const std::uint64_t calls = station.Dm().DatabaseCallCount();
    QTest::qWait(200);
    QCOMPARE(station.Dm().DatabaseCallCount(), calls);

    QTest::mouseClick(window.btnIniciarParar, Qt::LeftButton);
    QCOMPARE(window.btnIniciarParar->text(), QStringLiteral("Parar"));
    QTRY_VERIFY(!station.Worker().IsPaused());
  }

  void closingOnlyHides() {
    DesktopStation station;
    TFrmPrincipal window(nullptr, station.Control(), station.Dm(), station.Settings());
    window.show();
    QVERIFY(!window.close());
    QVERIFY(!window.isVisible());
    QVERIFY(!window.PodeFechar);
  }

  void exibirMonitorShowsAndRefreshes() {
    Desktop desktop;
    QVERIFY(!desktop.window.isVisible());
    desktop.tray.mnuExibirMonitor->trigger();
    QVERIFY(desktop.window.isVisible());
    QCOMPARE(desktop.window.lbStatus->text(), QStringLiteral("Banco de dados Disconectado"));

    // Already visible: the labels and the button are read again.
    desktop.station.Connect();
    desktop.station.Settings().SetHostClone("CAIXA02");
    desktop.tray.mnuExibirMonitor->trigger();
    QVERIFY(desktop.window.isVisible());
    QCOMPARE(desktop.window.lbStatus->text(), QStringLiteral("Banco de dados Conectado"));
    QCOMPARE(desktop.window.lbDatabaseHost->text(), QStringLiteral("Alis: ESTACAO HostClone: CAIXA02"));

    // Closed and shown again.
    desktop.window.close();
    desktop.station.Settings().SetAliasOrv("OUTRO");
    desktop.tray.mnuExibirMonitor->trigger();
    QVERIFY(desktop.window.isVisible());
    QCOMPARE(desktop.window.lbDatabaseHost->text(), QStringLiteral("Alis: OUTRO HostClone: CAIXA02"));
  }

  // While shown, the window reads the worker's figures every second: the connection line and the
  // status area change without the window being shown again.
  void statusAreaFollowsTheWorkerWhileShown() {
    DesktopStation station;
    WorkerStatusBoard board;
    station.Worker().SetStepReportObserver([&board](const TThreadMonitoraPreco::StepReport& report) {
      board.RecordStep(report, std::chrono::system_clock::now());
    });
    station.Connect();
    board.RecordConnection(true);
    TFrmPrincipal window(nullptr, station.Control(), station.Dm(), station.Settings());
    window.SetStatusSource([&board] { return board.Snapshot(); });
    window.show();
    StartWorker(station);
    const std::vector<QLabel*>& values = window.StatusArea->Values();
    QTRY_VERIFY_WITH_TIMEOUT(values.at(1)->text().contains(QStringLiteral("itens examinados")), 20000);
    QCOMPARE(values.at(0)->text(), QStringLiteral("Monitorando"));
    QCOMPARE(window.lbStatus->text(), QStringLiteral("Banco de dados Conectado"));
    QVERIFY(values.at(6)->text().endsWith(QStringLiteral("LOG")));

    // What the worker reports next is shown without the window being shown again.
    station.Worker().SetStepReportObserver({});
    board.RecordConnection(false);
    QTRY_COMPARE(window.lbStatus->text(), QStringLiteral("Banco de dados Disconectado"));
  }

  void trayModule() {
    Desktop desktop;
    QCOMPARE(desktop.tray.TrayIcon->toolTip(), QStringLiteral("Varnel Monitor de Preços - Running"));
    QCOMPARE(desktop.tray.TrayIcon->contextMenu(), desktop.tray.PopTrayIcon.get());
    const QList<QAction*> items = desktop.tray.PopTrayIcon->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0], desktop.tray.mnuExibirMonitor);
    QCOMPARE(items[0]->text(), QStringLiteral("Exibir Monitor"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2], desktop.tray.mnuConfiguracoes);
    QCOMPARE(items[2]->text(), QStringLiteral("Configurações"));
    QCOMPARE(desktop.tray.PopTrayIcon->defaultAction(), nullptr);
    // Without a notification area (the offscreen platform) the program runs without its icon, and
    // goes on looking for the area.
    QCOMPARE(desktop.tray.TrayIconShown(), QSystemTrayIcon::isSystemTrayAvailable());
    QCOMPARE(desktop.tray.WatchingForArea(), !QSystemTrayIcon::isSystemTrayAvailable());
    QVERIFY(TDMThread::CheckConnection(desktop.station.Settings()));
  }

  // At log-on the notification area often comes up after the program.
  void trayIconGoesUpWhenTheAreaAppears() {
    DesktopStation station;
    TFrmPrincipal window(nullptr, station.Control(), station.Dm(), station.Settings());
    bool area_available = false;
    int looks = 0;
    TDMThread tray(nullptr, window, station.Control(), station.Settings(), station.Dm(), [&] {
      ++looks;
      return area_available;
    });
    QVERIFY(!tray.TrayIconShown());
    QVERIFY(tray.WatchingForArea());
    QTRY_VERIFY_WITH_TIMEOUT(looks >= 3, 20000);
    QVERIFY(!tray.TrayIconShown());

    area_available = true;
    QTRY_VERIFY_WITH_TIMEOUT(tray.TrayIconShown(), 20000);
    QVERIFY(!tray.WatchingForArea());
    QCOMPARE(tray.TrayIcon->icon().availableSizes().size(), TrayIconImage().availableSizes().size());
    QCOMPARE(tray.TrayIcon->contextMenu(), tray.PopTrayIcon.get());
  }

  void trayIconGoesUpAtOnceWhereTheAreaExists() {
    DesktopStation station;
    TFrmPrincipal window(nullptr, station.Control(), station.Dm(), station.Settings());
    TDMThread tray(nullptr, window, station.Control(), station.Settings(), station.Dm(), [] { return true; });
    QVERIFY(tray.TrayIconShown());
    QVERIFY(!tray.WatchingForArea());
  }

  // The tray asks the settings' rule (tested with the rules) of the settings it is given.
  void checkConnectionReadsTheSettings() {
    testing::TempFolder folder;
    TSettings settings(folder / "Vigilato.ini");
    settings.SetAliasOrv("A");
    settings.SetHostClone("H");
    QVERIFY(TDMThread::CheckConnection(settings));
    settings.SetHostClone("");
    QVERIFY(!TDMThread::CheckConnection(settings));
  }

  void trayIconHasSixSizes() {
    const QIcon icon = TrayIconImage();
    QList<QSize> expected;
    for (const int size : kTrayIconSizes) expected.append(QSize(size, size));
    QCOMPARE(icon.availableSizes(), expected);
    // The drawing really is there: the 32-pixel image is neither empty nor transparent.
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
    }
    QVERIFY(opaque > 32 * 32 / 4);
  }

  void configuracoesFromTrayWaitsForTheGate() {
    Desktop desktop;
    DesktopStation& station = desktop.station;
    station.Connect();
    bool paused_in_dialog = false;
    std::uint64_t calls_before = 0;
    bool database_left_alone = false;
    int dialogs = 0;
    station.Settings().SetEditDialog([&](TSettings& settings) {
      ++dialogs;
      paused_in_dialog = station.Worker().IsPaused();
      calls_before = station.Dm().DatabaseCallCount();
      QTest::qWait(150);
      database_left_alone = station.Dm().DatabaseCallCount() == calls_before;
      settings.SetHostClone("CAIXA09");
      settings.SaveParams();
      settings.SetHostClone("not reloaded yet");
      return true;
    });
    StartWorker(station);
    desktop.window.show();
    const QString host_line = desktop.window.lbDatabaseHost->text();

    HoldWorkerInsideCycle(station);
    desktop.tray.mnuConfiguracoes->trigger();
    // The worker is inside a step: the dialog waits, and the main thread goes on serving events.
    QTest::qWait(150);
    QCOMPARE(dialogs, 0);
    QCOMPARE(station.Control().CurrentState(), State::Pausing);
    QVERIFY(!desktop.window.btnIniciarParar->isEnabled());
    // A second request while the first waits is dropped.
    desktop.tray.mnuConfiguracoes->trigger();

    station.Latch().Open();
    QTRY_COMPARE(dialogs, 1);
    QVERIFY(paused_in_dialog);
    QVERIFY(database_left_alone);
    // Confirmed: the settings are read back from the file; the window is not refreshed.
    QCOMPARE(station.Settings().HostClone(), std::string("CAIXA09"));
    QCOMPARE(desktop.window.lbDatabaseHost->text(), host_line);
    // The worker was running, so it runs again.
    QCOMPARE(station.Control().CurrentState(), State::Running);
    QTRY_VERIFY(!station.Worker().IsPaused());
    QCOMPARE(desktop.window.btnIniciarParar->text(), QStringLiteral("Parar"));
    QTest::qWait(100);
    QCOMPARE(dialogs, 1);
  }

  void configuracoesFromTrayLeavesAPausedWorkerPaused() {
    Desktop desktop;
    DesktopStation& station = desktop.station;
    int dialogs = 0;
    station.Settings().SetEditDialog([&](TSettings& settings) {
      ++dialogs;
      settings.SetHostClone("changed but cancelled");
      return false;
    });
    desktop.tray.mnuConfiguracoes->trigger();
    QCOMPARE(dialogs, 1);
    QCOMPARE(station.Control().CurrentState(), State::Paused);
    // Cancelled: the settings are not read back.
    QCOMPARE(station.Settings().HostClone(), std::string("changed but cancelled"));
  }

  void settingsButtonReloadsAndRefreshes_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("hostLine");
    QTest::newRow("confirmed") << true << "Alis: ESTACAO HostClone: CAIXA07";
    QTest::newRow("cancelled") << false << "Alis: ESTACAO HostClone: CAIXA01";
  }

  void settingsButtonReloadsAndRefreshes() {
    QFETCH(bool, confirm);
    QFETCH(QString, hostLine);
    DesktopStation station;
    TFrmPrincipal window(nullptr, station.Control(), station.Dm(), station.Settings());
    station.Settings().SaveParams();
    station.Settings().SetEditDialog([&](TSettings& settings) {
      if (!confirm) return false;
      settings.SetHostClone("CAIXA07");
      settings.SaveParams();
      return true;
    });
    window.show();
    QTest::mouseClick(window.btnConfig, Qt::LeftButton);
    QCOMPARE(window.lbDatabaseHost->text(), hostLine);
  }

  void handlerErrorsAreShownAndTheWorkerGoesOn() {
    Desktop desktop;
    DesktopStation& station = desktop.station;
    station.Connect();
    station.Settings().SetEditDialog([](TSettings&) -> bool { throw std::runtime_error("falha simulada"); });
    StartWorker(station);
    QString shown;
    test::WhenModalOf<QMessageBox>([&](QMessageBox* box) {
      shown = box->text();
      box->accept();
    });
    desktop.tray.mnuConfiguracoes->trigger();
    QTRY_COMPARE(shown, QStringLiteral("falha simulada"));
    QTRY_COMPARE(station.Control().CurrentState(), State::Running);
    QTRY_VERIFY(!station.Worker().IsPaused());
  }
};

}  // namespace vigilato::qt_shell

QTEST_MAIN(vigilato::qt_shell::MainWindowTest)
#include "main_window_test.moc"
