// After the configuration dialog closes, confirmed or cancelled, the worker works for the saved
// settings: it watches the saved alias's database and sends with the saved host's identity. Through the
// real program, the real dialog, two station database files and the price-service simulator.
#include <QApplication>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "abastix_simulator.h"
#include "alias_section_writer.h"
#include "app/worker_connection.h"
#include "common/money.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "desktop/qt/config_dialog.h"
#include "desktop/qt/main_window.h"
#include "desktop/qt/qt_desktop_program.h"
#include "desktop/qt/qt_worker_control.h"
#include "desktop/qt/tray_module.h"
#include "modal_watcher.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/ini_file.h"
#include "support/monitor_log.h"
#include "support/published_price.h"
#include "support/seeded_database.h"
#include "support/temp_folder.h"

namespace vigilato::qt_shell {
namespace {

using testing::SeededDatabase;
using State = QtWorkerControl::State;

constexpr const char* kAlfa = "ALFA";
constexpr const char* kBeta = "BETA";
constexpr const char* kStationHost = "CAIXA01";
constexpr const char* kStationToken = "d3m0-t0k3n-1nt3gr4c40-0001";
constexpr const char* kOtherHost = "PISTA02";
constexpr const char* kOtherToken = "t0k3n-d4-p1st4-0002";
constexpr const char* kOtherCompany = "2002";

station_db::DataOptions StationSendingTo(const std::string& simulator_url) {
  station_db::DataOptions options;
  options.item_count = 12;
  options.fuel_share = 0.25;
  options.host_name = kStationHost;
  options.other_app_base_address = simulator_url;
  return options;
}

// Two station databases sending to the simulator, the alias file naming them, the settings on ALFA and
// its host CAIXA01, and the program started with them and its real configuration dialog. ALFA also holds
// the parameters of a second host, PISTA02, with a token and a company code of its own.
class TwoStations {
 public:
  TwoStations() {
    simulator_.Start();
    alfa_ = std::make_unique<SeededDatabase>(StationSendingTo(simulator_.BaseUrl()));
    beta_ = std::make_unique<SeededDatabase>(StationSendingTo(simulator_.BaseUrl()));
    alfa_->Execute(std::string("insert into tab_parametro_host (cod_parametro, nom_host, val_parametro) "
                               "select cod_parametro, '") +
                   kOtherHost + "', val_parametro from tab_parametro_host where nom_host = '" + kStationHost +
                   "'");
    alfa_->Execute(std::string("update tab_parametro_host set val_parametro = '") + kOtherToken +
                   "' where cod_parametro = 20005 and nom_host = '" + kOtherHost + "'");
    alfa_->Execute(std::string("update tab_parametro_host set val_parametro = '") + kOtherCompany +
                   "' where cod_parametro = 20006 and nom_host = '" + kOtherHost + "'");
    PointAlias(kAlfa, alfa_->DatabasePath());
    PointAlias(kBeta, beta_->DatabasePath());

    options_.settings_file = folder_ / "Vigilato.ini";
    options_.alias_file = AliasFile();
    options_.edit_params = ConfigDialogEditParams(AliasFile());
    options_.show_startup_error = [this](const std::string& message) { startup_errors_.push_back(message); };
    IniFile settings(options_.settings_file);
    settings.WriteString("Geral", "Alias", kAlfa);
    settings.WriteString("Geral", "HostClone", kStationHost);
    settings.WriteString("Geral", "TipoEnvio", kTipoEnvioItem);
  }

  ~TwoStations() {
    if (program_) program_->Shutdown();
    simulator_.Stop();
  }

  // Starts the program and waits until the station's items have reached the service.
  bool StartProgram() {
    program_ = std::make_unique<DesktopProgram>(options_);
    if (!program_->Start() || !startup_errors_.empty()) return false;
    return QTest::qWaitFor([this] { return PublishedAt(ShopItem(), ShopItemPrice()); }, 60000);
  }

  void PointAlias(const std::string& alias, const std::filesystem::path& database) {
    WriteAliasSection(AliasFile(), {alias, "Firebird", database.string(), "SYSDBA", "masterkey"});
  }

  // Changes a shop item's price in ALFA, as the station's own software would, and returns the new price.
  Money ChangeAlfaPrice(std::int64_t count) {
    const Money price = Money::FromCount(count);
    alfa_->Execute("update tab_item set val_preco_a = " + ToPlainText(price) + " where cod_barra = '" +
                   ShopItem() + "'");
    return price;
  }

  bool PublishedAt(const std::string& cod_barra, Money price) const {
    return testing::PublishedAt(simulator_.Record(), cod_barra, price);
  }

  // The tokens of every product the service received in requests from the `first`th on.
  std::vector<std::string> TokensSince(std::size_t first) const {
    std::vector<std::string> tokens;
    const std::vector<RecordedRequest> requests = simulator_.Record().Requests();
    for (std::size_t i = first; i < requests.size(); ++i) {
      if (requests[i].path != "/api/v1/integracao/produto/lista") continue;
      for (const auto& entry : nlohmann::json::parse(requests[i].body)) {
        tokens.push_back(entry.at("tokenIntegracao").get<std::string>());
      }
    }
    return tokens;
  }

  std::filesystem::path AlfaPath() const { return alfa_->DatabasePath(); }
  std::string ShopItem() const { return alfa_->Data().items.back().cod_barra; }
  Money ShopItemPrice() const { return alfa_->Data().items.back().val_preco_a; }
  std::filesystem::path AliasFile() const { return folder_ / "Cortessa.ini"; }
  const std::filesystem::path& Folder() const { return folder_.Path(); }
  DesktopProgram& Program() { return *program_; }
  AbastixSimulator& Simulator() { return simulator_; }

 private:
  testing::TempFolder folder_{"vigilato-settings-reconnect"};
  testing::ScopedCurrentDirectory current_{folder_.Path()};
  AbastixSimulator simulator_;
  std::unique_ptr<SeededDatabase> alfa_;
  std::unique_ptr<SeededDatabase> beta_;
  DesktopProgramOptions options_;
  std::vector<std::string> startup_errors_;
  std::unique_ptr<DesktopProgram> program_;
};

// The user picks `text` in the drop-down list, as a click on it would.
bool Pick(QComboBox* list, const char* text) {
  const int index = list->findText(QString::fromUtf8(text));
  if (index < 0) return false;
  list->setCurrentIndex(index);
  emit list->activated(index);
  return true;
}

}  // namespace

class SettingsReconnectTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::SilenceOffscreenRaiseWarning(); }

  // From the tray while the worker runs: the user picks another host and confirms.
  void anotherHostConfirmedSendsWithThatHostsToken() {
    TwoStations stations;
    QVERIFY(stations.StartProgram());
    QCOMPARE(stations.Simulator().Record().Latest(stations.ShopItem())->product.tokenIntegracao,
             std::string(kStationToken));

    std::size_t requests_before = 0;
    bool dialog_done = false;
    test::WhenModalOf<TFrmConfig>([&](TFrmConfig* dialog) {
      // The worker waits at its gate: nothing is on its way to the service.
      requests_before = stations.Simulator().Record().Requests().size();
      QVERIFY(Pick(dialog->comboHosts, kOtherHost));
      emit dialog->ImgOK->clicked();
      dialog_done = true;
    });
    stations.Program().DMThread()->mnuConfiguracoes->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(dialog_done, 20000);
    QCOMPARE(stations.Program().Settings()->HostClone(), std::string(kOtherHost));
    QTRY_COMPARE(stations.Program().WorkerControl()->CurrentState(), State::Running);

    const Money price = stations.ChangeAlfaPrice(71234);
    QTRY_VERIFY_WITH_TIMEOUT(stations.PublishedAt(stations.ShopItem(), price), 60000);
    const std::vector<std::string> tokens = stations.TokensSince(requests_before);
    QVERIFY(!tokens.empty());
    for (const std::string& token : tokens) QCOMPARE(QString::fromStdString(token), QString(kOtherToken));
    QCOMPARE(stations.Simulator().Record().Latest(stations.ShopItem())->product.codigoEmpresa,
             std::string(kOtherCompany));
    QCOMPARE(stations.Program().ThreadMonitoraPreco()->NomHostTrabalho(), std::string(kOtherHost));
  }

  // From the window while the worker is stopped: the user picks another alias and a host there, then
  // cancels. The worker goes on watching the saved alias's database, with the saved host.
  void anotherAliasCancelledWatchesTheSavedAlias() {
    TwoStations stations;
    QVERIFY(stations.StartProgram());
    TFrmPrincipal& window = *stations.Program().FrmPrincipal();
    window.show();
    QTest::mouseClick(window.btnIniciarParar, Qt::LeftButton);
    QTRY_COMPARE(stations.Program().WorkerControl()->CurrentState(), State::Paused);
    QTRY_VERIFY(window.btnConfig->isEnabled());

    bool dialog_done = false;
    test::WhenModalOf<TFrmConfig>([&](TFrmConfig* dialog) {
      QVERIFY(Pick(dialog->comboAlias, kBeta));  // reconnects the database to BETA at once
      QVERIFY(Pick(dialog->comboHosts, kStationHost));
      emit dialog->ImgCancel->clicked();
      dialog_done = true;
    });
    QTest::mouseClick(window.btnConfig, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog_done, 20000);
    QCOMPARE(stations.Program().Settings()->AliasOrv(), std::string(kAlfa));
    QCOMPARE(window.lbStatus->text(), QString::fromUtf8(TFrmPrincipal::kConectado));

    QTest::mouseClick(window.btnIniciarParar, Qt::LeftButton);
    QTRY_COMPARE(stations.Program().WorkerControl()->CurrentState(), State::Running);
    const Money price = stations.ChangeAlfaPrice(72345);
    QTRY_VERIFY_WITH_TIMEOUT(stations.PublishedAt(stations.ShopItem(), price), 60000);
    QCOMPARE(stations.Simulator().Record().Latest(stations.ShopItem())->product.tokenIntegracao,
             std::string(kStationToken));
  }

  // The database of the saved alias cannot be opened when the dialog closes: no message for the user,
  // a line in the monitor log, and the worker goes on and connects by itself once it can.
  void aFailedConnectionAfterTheDialogIsLeftToTheWorker() {
    TwoStations stations;
    QVERIFY(stations.StartProgram());
    const int connect_errors = test::MonitorLogLinesStartingWith(kDMConectarLogPrefix);

    bool dialog_done = false;
    test::WhenModalOf<TFrmConfig>([&](TFrmConfig* dialog) {
      stations.PointAlias(kAlfa, stations.Folder() / "fora-do-ar.fdb");
      emit dialog->ImgOK->clicked();
      dialog_done = true;
    });
    stations.Program().DMThread()->mnuConfiguracoes->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(dialog_done, 20000);
    QTRY_COMPARE(stations.Program().WorkerControl()->CurrentState(), State::Running);
    QCOMPARE(test::MonitorLogLinesStartingWith(kDMConectarLogPrefix), connect_errors + 1);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(test::MonitorLogLinesStartingWith("Erro MonitorarPrecos: ") > 0, 20000);
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    stations.PointAlias(kAlfa, stations.AlfaPath());
    QTRY_VERIFY_WITH_TIMEOUT(stations.Program().DM()->Connected(), 60000);
    const Money price = stations.ChangeAlfaPrice(73456);
    QTRY_VERIFY_WITH_TIMEOUT(stations.PublishedAt(stations.ShopItem(), price), 60000);
  }
};

}  // namespace vigilato::qt_shell

QTEST_MAIN(vigilato::qt_shell::SettingsReconnectTest)
#include "settings_reconnect_test.moc"
