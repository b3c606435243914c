// The program's start-up branches and its shutdown, against a real station database file (and a
// Firebird server of the test's own on loopback), with the configuration dialog and the error box
// replaced by recorders.
#include <QtTest>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>

#include "abastix_simulator.h"
#include "alias_section_writer.h"
#include "app/worker_connection.h"
#include "common/money.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "desktop/qt/config_dialog.h"
#include "desktop/qt/main_window.h"
#include "desktop/qt/qt_desktop_program.h"
#include "desktop/qt/qt_worker_control.h"
#include "desktop/qt/tray_module.h"
#include "desktop_station.h"
#include "modal_watcher.h"
#include "monitor/thread_monitora_preco.h"
#include "platform/ini_file.h"
#include "station_seed.h"
#include "support/firebird_server.h"
#include "support/monitor_log.h"
#include "support/private_firebird_server.h"
#include "support/published_price.h"
#include "support/recording_notifier.h"

namespace vigilato::qt_shell {
namespace {

using testing::SeededDatabase;
using testing::TempFolder;

// One call of the configuration dialog: whether the worker existed then, and what the dialog did.
struct DialogCall {
  bool worker_existed = false;
  SettingsValues values_seen;
};

// A start-up with its own folder (the current directory), a station database, and a scripted dialog.
class StartupBench {
 public:
  using DialogAction = std::function<bool(TSettings&)>;

  StartupBench() {
    options_.settings_file = folder_ / "Vigilato.ini";
    options_.alias_file = database_.AliasFile();
    options_.edit_params = [this](TSettings& settings, TDM&, TThreadMonitoraPreco* worker) {
      calls_.push_back({worker != nullptr, settings.Values()});
      if (actions_.empty()) return false;
      DialogAction action = std::move(actions_.front());
      actions_.pop_front();
      return action(settings);
    };
    options_.show_startup_error = [this](const std::string& message) { errors_.push_back(message); };
  }

  void WriteSettings(const std::string& alias, const std::string& host) {
    IniFile file(options_.settings_file);
    file.WriteString("Geral", "Alias", alias);
    file.WriteString("Geral", "HostClone", host);
    file.WriteString("Geral", "TipoEnvio", kTipoEnvioCombustivel);
  }

  // The dialog confirms with these values (saved, as the real dialog does).
  void ThenDialogConfirms(std::optional<std::string> alias, std::optional<std::string> host) {
    actions_.push_back([alias, host](TSettings& settings) {
      if (alias) settings.SetAliasOrv(*alias);
      if (host) settings.SetHostClone(*host);
      settings.SaveParams();
      return true;
    });
  }
  void ThenDialogCancels() {
    actions_.push_back([](TSettings&) { return false; });
  }
  void ThenDialogFails(const std::string& message) {
    actions_.push_back([message](TSettings&) -> bool { throw std::runtime_error(message); });
  }

  SeededDatabase& Database() { return database_; }
  DesktopProgramOptions& Options() { return options_; }
  const std::vector<DialogCall>& DialogCalls() const { return calls_; }
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  TempFolder folder_{"vigilato-startup"};
  testing::ScopedCurrentDirectory current_{folder_.Path()};
  SeededDatabase database_{testing::SmallStation()};
  DesktopProgramOptions options_;
  std::deque<DialogAction> actions_;
  std::vector<DialogCall> calls_;
  std::vector<std::string> errors_;
};

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { test::SilenceOffscreenRaiseWarning(); }

  void completeSettingsAndReachableDatabaseStartMonitoring() {
    StartupBench bench;
    bench.WriteSettings(SeededDatabase::kAlias, bench.Database().HostName());
    DesktopProgram program(bench.Options());
    QVERIFY(program.Start());
    QVERIFY(bench.DialogCalls().empty());
    QVERIFY(bench.Errors().empty());
    QCOMPARE(DesktopProgram::Current(), &program);
    QVERIFY(program.DM()->Connected());
    QVERIFY(program.ThreadMonitoraPreco()->Active());
    QCOMPARE(program.ThreadMonitoraPreco()->NomHostTrabalho(), bench.Database().HostName());
    QVERIFY(!program.FrmPrincipal()->isVisible());
    QVERIFY(program.DMThread() != nullptr);
    QCOMPARE(program.WorkerControl()->CurrentState(), QtWorkerControl::State::Running);
    QTRY_VERIFY(!program.ThreadMonitoraPreco()->IsPaused());

    program.Shutdown();
    QVERIFY(program.ThreadMonitoraPreco()->Finished());
    QVERIFY(program.DM() == nullptr);
    QVERIFY(program.DMThread() == nullptr);
    QVERIFY(program.FrmPrincipal() == nullptr);
  }

  // The program hands its dialog the settings, and the worker once it exists (the sequence itself is
  // the session's, tested without Qt).
  void theDialogIsGivenTheSettingsAndTheWorkerOnceItExists() {
    StartupBench bench;
    // During construction of the settings, before the worker exists: an alias but no host yet.
    bench.ThenDialogConfirms(SeededDatabase::kAlias, "");
    // Start-up finds the host missing and asks again.
    bench.ThenDialogConfirms(std::nullopt, bench.Database().HostName());
    DesktopProgram program(bench.Options());
    QVERIFY(program.Start());
    QCOMPARE(bench.DialogCalls().size(), std::size_t{2});
    QVERIFY(!bench.DialogCalls()[0].worker_existed);
    QCOMPARE(bench.DialogCalls()[0].values_seen, SettingsValues{});  // the defaults
    QVERIFY(bench.DialogCalls()[1].worker_existed);
    QCOMPARE(bench.DialogCalls()[1].values_seen.AliasOrv, std::string(SeededDatabase::kAlias));
    QVERIFY(bench.DialogCalls()[1].values_seen.HostClone.empty());
    QCOMPARE(program.Settings()->HostClone(), bench.Database().HostName());
  }

  void firstStartWithTheRealDialog() {
    StartupBench bench;
    // The default alias names the station in the installation's alias file.
    WriteAliasSection(
        bench.Database().AliasFile(),
        {"VARADE3", "Firebird", bench.Database().DatabasePath().string(), "SYSDBA", "masterkey"});
    bench.Options().edit_params = ConfigDialogEditParams(bench.Database().AliasFile());
    int dialogs = 0;
    test::WhenModalOf<TFrmConfig>([&](TFrmConfig* dialog) {
      ++dialogs;
      // The dialog connected the station to list its hosts; the user picks one and confirms.
      const int host = dialog->comboHosts->findText(QString::fromStdString(bench.Database().HostName()));
      QVERIFY(host >= 0);
      dialog->comboHosts->setCurrentIndex(host);
      emit dialog->comboHosts->activated(host);
      emit dialog->ImgOK->clicked();
    });
    DesktopProgram program(bench.Options());
    QVERIFY(program.Start());
    QCOMPARE(dialogs, 1);
    QVERIFY(bench.Errors().empty());
    QCOMPARE(program.Settings()->AliasOrv(), std::string("VARADE3"));
    QCOMPARE(program.Settings()->HostClone(), bench.Database().HostName());
    QVERIFY(std::filesystem::exists(bench.Options().settings_file));
    QCOMPARE(program.ThreadMonitoraPreco()->NomHostTrabalho(), bench.Database().HostName());
    QCOMPARE(program.WorkerControl()->CurrentState(), QtWorkerControl::State::Running);
  }

  // Both dialogs cancelled, the default alias missing from the alias file: the program waits for the
  // user with its window shown (the sequence is the session's, tested without Qt).
  void firstStartCancelledShowsTheWindowWaiting() {
    testing::RecordingNotifier notifier;
    StartupBench bench;
    bench.ThenDialogCancels();
    bench.ThenDialogCancels();
    DesktopProgram program(bench.Options());
    QVERIFY(program.Start());
    QVERIFY(bench.Errors().empty());
    QVERIFY(program.DMThread() != nullptr);
    QVERIFY(program.FrmPrincipal()->isVisible());
    QCOMPARE(program.FrmPrincipal()->lbStatus->text(), QString::fromUtf8(TFrmPrincipal::kDisconectado));
    QCOMPARE(program.FrmPrincipal()->btnIniciarParar->text(), QString::fromUtf8(TFrmPrincipal::kIniciar));
    QVERIFY(program.FrmPrincipal()->btnConfig->isEnabled());
    QCOMPARE(program.WorkerControl()->CurrentState(), QtWorkerControl::State::Paused);
  }

  // At log-on the program often starts before the database server is up.
  void databaseServerNotUpAtStartIsWaitedFor() {
    TempFolder folder("vigilato-startup-server");
    testing::ScopedCurrentDirectory current(folder.Path());
    testing::PrivateFirebirdServer server(folder / "server");
    if (!server.Available()) QSKIP(server.Reason().c_str());
    testing::LoopbackFirebirdServer::ServerWritableFolder(folder.Path());
    AbastixSimulator simulator;
    simulator.Start();

    station_db::SeedOptions seed;
    seed.item_count = 12;
    seed.fuel_share = 0.25;
    seed.other_app_base_address = simulator.BaseUrl();
    seed.database = server.DatabaseName(folder / "station.fdb");
    seed.password = server.SysdbaPassword();
    station_db::SeedStationDatabase(seed);
    const std::string cod_barra = station_db::MakeStationData(seed).items.back().cod_barra;
    const std::string alias = "SERVIDOR";
    DesktopProgramOptions options;
    options.alias_file = folder / "Cortessa.ini";
    options.settings_file = folder / "Vigilato.ini";
    WriteAliasSection(options.alias_file, {alias, "FIREBIRD", seed.database, "SYSDBA", seed.password});
    IniFile settings(options.settings_file);
    settings.WriteString("Geral", "Alias", alias);
    settings.WriteString("Geral", "HostClone", seed.host_name);
    settings.WriteString("Geral", "TipoEnvio", kTipoEnvioItem);
    std::vector<std::string> errors;
    options.show_startup_error = [&errors](const std::string& message) { errors.push_back(message); };

    server.Stop();
    DesktopProgram program(options);
    QVERIFY(program.Start());
    QVERIFY(errors.empty());
    QVERIFY(program.DMThread() != nullptr);
    QCOMPARE(test::MonitorLogLinesStartingWith(kDMConectarLogPrefix), 1);
    // The window is shown: disconnected, with the worker running.
    QVERIFY(program.FrmPrincipal()->isVisible());
    QCOMPARE(program.FrmPrincipal()->lbStatus->text(), QString::fromUtf8(TFrmPrincipal::kDisconectado));
    QCOMPARE(program.FrmPrincipal()->btnIniciarParar->text(), QString::fromUtf8(TFrmPrincipal::kParar));
    QCOMPARE(program.WorkerControl()->CurrentState(), QtWorkerControl::State::Running);
    QTRY_VERIFY_WITH_TIMEOUT(test::MonitorLogLinesStartingWith("Erro MonitorarPrecos: ") > 0, 20000);

    QVERIFY(server.Start());
    // Once the worker has connected by itself, a price changed at the station reaches the service.
    QTRY_VERIFY_WITH_TIMEOUT(program.DM()->Connected(), 60000);
    TDM station(options.alias_file);
    station.ConectaBD(alias);
    const Money price = Money::FromCount(61234);
    const std::unique_ptr<FbQuery> update = station.NewQueryAlteracao();
    update->SetSql("update tab_item set val_preco_a = :preco where cod_barra = :cod_barra");
    update->SetMoney("preco", price);
    update->SetText("cod_barra", cod_barra);
    station.IniciaTransacaoAlteracao();
    update->ExecSQL();
    station.ConfirmaTransacao();
    QTRY_VERIFY_WITH_TIMEOUT(testing::PublishedAt(simulator.Record(), cod_barra, price), 60000);
    program.Shutdown();
    simulator.Stop();
  }

  void runReturnsExitCodeOneOnAStartupError() {
    StartupBench bench;
    bench.WriteSettings(SeededDatabase::kAlias, "");
    bench.ThenDialogFails("falha simulada");
    QCOMPARE(RunDesktopProgram(bench.Options()), 1);
    QCOMPARE(bench.Errors(), std::vector<std::string>{"falha simulada"});
  }

  void runServesUntilTheSessionEndsThenShutsDown() {
    StartupBench bench;
    bench.WriteSettings(SeededDatabase::kAlias, bench.Database().HostName());
    bool was_running = false;
    bool window_refused_close = false;
    bool served = false;
    // The timers go with the test: when start-up fails the loop never runs, and they must not fire in a
    // later one. Start-up serves events while it connects (a loop inside it), where a quit would be lost
    // and the program's own loop then run for ever: the check waits until that loop is the one running.
    // Whatever it finds then, it ends the loop, so a failure cannot leave the test waiting.
    QObject timers;
    QTimer program_loop(&timers);
    program_loop.setInterval(20);
    QObject::connect(&program_loop, &QTimer::timeout, &timers, [&] {
      if (QThread::currentThread()->loopLevel() != 1) return;  // still inside start-up
      program_loop.stop();
      served = true;
      DesktopProgram* program = DesktopProgram::Current();
      if (program == nullptr || program->FrmPrincipal() == nullptr) {
        QCoreApplication::quit();
        return;
      }
      // Closing the window never ends the program.
      program->FrmPrincipal()->show();
      window_refused_close = !program->FrmPrincipal()->close();
      QTimer::singleShot(300, &timers, [&was_running] {
        const DesktopProgram* running = DesktopProgram::Current();
        was_running = running != nullptr && running->WorkerControl() != nullptr &&
                      running->WorkerControl()->CurrentState() == QtWorkerControl::State::Running;
        // What the session manager's end notice leads to.
        QCoreApplication::quit();
      });
    });
    program_loop.start();
    QCOMPARE(RunDesktopProgram(bench.Options()), 0);
    QVERIFY(served);
    QVERIFY(was_running);
    QVERIFY(window_refused_close);
    QVERIFY(DesktopProgram::Current() == nullptr);
  }
};

}  // namespace vigilato::qt_shell

QTEST_MAIN(vigilato::qt_shell::StartupTest)
#include "startup_test.moc"
