// The whole desktop program (start-up, worker, window, tray) against a station database and the
// price-service simulator: what the operator sees while the service refuses every request, and after it
// takes them again.
#include <QtTest>
#include <string>

#include "app/desktop_session.h"
#include "desktop/qt/main_window.h"
#include "desktop/qt/qt_desktop_program.h"
#include "desktop/qt/tray_module.h"
#include "modal_watcher.h"
#include "monitor/worker_station.h"

namespace vigilato::qt_shell {
namespace {

QString StatusValue(TFrmPrincipal& window, const char* caption) {
  const StatusAreaContent shown = DescribeStatusArea(WorkerControl::State::Running, {}, {});
  for (std::size_t i = 0; i < shown.lines.size(); ++i) {
    if (shown.lines[i].caption == caption) return window.StatusArea->Values().at(i)->text();
  }
  return {};
}

testing::WorkerStation::Options ShopItemsOnly() {
  testing::WorkerStation::Options options;
  options.data.item_count = 40;
  options.tipo_envio = kTipoEnvioItem;
  return options;
}

}  // namespace

class OperatorStatusTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::SilenceOffscreenRaiseWarning(); }

  void aFailingServiceShowsInTheWindowAndTheTrayAndClearsWhenItRecovers() {
    testing::WorkerStation station(ShopItemsOnly());
    station.Settings().SaveParams();
    SimFaults refusing;
    refusing.fixed_status = 500;
    station.Simulator().SetFaults(refusing);

    DesktopProgramOptions options;
    options.settings_file = station.Folder() / "Vigilato.ini";
    options.alias_file = station.AliasFile();
    options.edit_params = [](TSettings&, TDM&, TThreadMonitoraPreco*) { return false; };
    std::vector<std::string> errors;
    options.show_startup_error = [&errors](const std::string& text) { errors.push_back(text); };
    DesktopProgram program(options);
    QVERIFY(program.Start());
    QVERIFY(errors.empty());
    TFrmPrincipal& window = *program.FrmPrincipal();
    window.show();

    // The first refused request shows at the next refresh of the window, before a third cycle.
    QTRY_VERIFY_WITH_TIMEOUT(
        StatusValue(window, "Último erro:").contains(QStringLiteral("Erro EnviaAtualizacoes")), 30000);
    QVERIFY(program.Session().Status().Snapshot().consecutive_failed_cycles <= 2);
    QVERIFY(StatusValue(window, "Monitoramento:").startsWith(QStringLiteral("Falhando")));
    QTRY_VERIFY2(program.DMThread()->TrayIcon->toolTip().contains(QStringLiteral("\nFalhando")),
                 qPrintable(program.DMThread()->TrayIcon->toolTip()));
    QVERIFY(StatusValue(window, "Pendentes:").endsWith(QStringLiteral("alterações aguardando envio")));
    QCOMPARE(StatusValue(window, "Serviço:"),
             QString::fromStdString("outro aplicativo (" + station.Simulator().BaseUrl() + ")"));
    QCOMPARE(window.lbStatus->text(), QStringLiteral("Banco de dados Conectado"));

    station.Simulator().SetFaults({});
    QTRY_COMPARE_WITH_TIMEOUT(StatusValue(window, "Pendentes:"), QStringLiteral("nenhuma"), 60000);
    QTRY_COMPARE(StatusValue(window, "Monitoramento:"), QStringLiteral("Monitorando"));
    // The tray refreshes on its own timer: it follows the window, not at the same moment.
    QTRY_VERIFY2(program.DMThread()->TrayIcon->toolTip().endsWith(QStringLiteral("\nMonitorando")),
                 qPrintable(program.DMThread()->TrayIcon->toolTip()));
    QVERIFY(StatusValue(window, "Último envio aceito:").contains(QStringLiteral("produto")));
    // The last error stays readable, with its time, after the recovery.
    QVERIFY(StatusValue(window, "Último erro:").contains(QStringLiteral("Erro EnviaAtualizacoes")));

    program.Shutdown();
  }
};

}  // namespace vigilato::qt_shell

QTEST_MAIN(vigilato::qt_shell::OperatorStatusTest)
#include "operator_status_test.moc"
