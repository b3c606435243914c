// The configuration dialog and EditParams against real station databases (embedded engine) and real
// alias files: the layout, the lists showing the form's items and selections, the user's picks and
// clicks reaching the form, confirming, cancelling, and the errors shown. The form's own rules are
// tested without the dialog (tests/app/config_form_test.cpp).
#include <QAbstractItemView>
#include <QMessageBox>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alias_section_writer.h"
#include "config/settings.h"
#include "data/database_error.h"
#include "data/database_module.h"
#include "desktop/qt/config_dialog.h"
#include "modal_watcher.h"
#include "support/recording_notifier.h"
#include "support/seeded_database.h"
#include "support/temp_folder.h"

using vigilato::SettingsValues;
using vigilato::TDM;
using vigilato::TSettings;
using vigilato::qt_shell::TFrmConfig;
using vigilato::testing::SeededDatabase;
using vigilato::testing::TempFolder;

namespace {

vigilato::station_db::DataOptions SmallStation(const std::string& host, const std::string& product) {
  vigilato::station_db::DataOptions options;
  options.item_count = 4;
  options.host_name = host;
  options.product = product;
  return options;
}

// Two stations, an alias file naming them, a settings file and the database module: what EditParams
// works with in the program.
struct Station {
  SeededDatabase alfa{SmallStation("CAIXA01", "PRODUTO-ALFA")};
  SeededDatabase beta{SmallStation("PISTA02", "PRODUTO-BETA")};
  TempFolder folder{"vigilato-config-dialog"};
  std::filesystem::path alias_file = folder / "Cortessa.ini";
  std::filesystem::path settings_file = folder / "Vigilato.ini";
  vigilato::testing::RecordingNotifier notifier;
  TDM dm{alias_file};
  std::vector<std::string> working_hosts;

  Station() {
    AddAlias("Alfa", alfa);
    AddAlias("BETA", beta);
  }

  void AddAlias(const std::string& name, const SeededDatabase& database) {
    vigilato::WriteAliasSection(alias_file,
                                {name, "Firebird", database.DatabasePath().string(), "SYSDBA", "masterkey"});
  }

  // A settings object whose file holds `values`.
  std::unique_ptr<TSettings> SettingsWith(const SettingsValues& values) {
    auto settings = std::make_unique<TSettings>(settings_file);
    settings->SetValues(values);
    settings->SaveParams();
    return settings;
  }

  bool Edit(TSettings& settings) {
    return vigilato::qt_shell::EditParams(
        settings, dm, [this](const std::string& host) { working_hosts.push_back(host); }, alias_file);
  }

  std::string ConnectedProduct() { return dm.ObtemValorParametroSistema(5); }
};

SettingsValues Values(std::string alias, std::string host, std::string tipo, std::string subgrupos = {}) {
  return SettingsValues{std::move(alias), std::move(host), std::move(tipo), std::move(subgrupos)};
}

QStringList Items(const QComboBox& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) items << list.itemText(i);
  return items;
}

// Runs `inside` on the dialog once it is up; `inside` ends it (confirm or cancel).
void WhenConfigShown(std::function<void(TFrmConfig*)> inside) {
  vigilato::test::WhenModalOf<TFrmConfig>(std::move(inside));
}

// The user picks the next item of a closed drop-down list with the arrow key.
void PickNext(QComboBox* list) { QTest::keyClick(list, Qt::Key_Down); }

// The user opens the drop-down list and clicks an item (also the one already selected).
void PickFromPopup(QComboBox* list, int index) {
  list->showPopup();
  QAbstractItemView* view = list->view();
  QTest::qWait(QApplication::doubleClickInterval() + 50);  // a release right after opening is ignored
  const QRect item = view->visualRect(view->model()->index(index, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
}

}  // namespace

class ConfigDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { vigilato::test::SilenceOffscreenRaiseWarning(); }

  void LayoutAndTexts() {
    Station station;
    auto settings = station.SettingsWith(Values("ALFA", "CAIXA01", "Combustivel"));
    WhenConfigShown([](TFrmConfig* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Configurações Primarias"));
      QCOMPARE(dialog->size(), QSize(333, 548));
      QCOMPARE(dialog->imgOrv->geometry().size(), QSize(328, 160));
      QCOMPARE(dialog->lbl1->text(), QStringLiteral("Aliase do Banco de Dados:"));
      QCOMPARE(dialog->lblHost->text(), QStringLiteral("Host para obtenção dos dados Abastix"));
      QCOMPARE(dialog->Label1->text(), QStringLiteral("Tipo do Envio de Preços"));
      QCOMPARE(dialog->Label2->text(),
               QStringLiteral("Filtrar SubGrupos(separar com ; \"ponto e virgula\")"));
      QCOMPARE(Items(*dialog->CBTiposEnvio),
               (QStringList{"Combustivel", "Item", "Combustivel e Item", "SubGrupos Selecionados"}));
      QCOMPARE(Items(*dialog->comboAlias), (QStringList{"Alfa", "BETA"}));
      QCOMPARE(dialog->MemoSubGrupo->size(), QSize(305, 89));
      QCOMPARE(dialog->ImgOK->size(), QSize(105, 76));
      QCOMPARE(dialog->ImgCancel->size(), QSize(105, 76));
      // Top to bottom.
      QVERIFY(dialog->imgOrv->y() < dialog->comboAlias->y());
      QVERIFY(dialog->comboAlias->y() < dialog->comboHosts->y());
      QVERIFY(dialog->comboHosts->y() < dialog->CBTiposEnvio->y());
      QVERIFY(dialog->CBTiposEnvio->y() < dialog->MemoSubGrupo->y());
      QVERIFY(dialog->MemoSubGrupo->geometry().bottom() < dialog->Panel7->y());
      dialog->reject();
    });
    QVERIFY(!station.Edit(*settings));
  }

  void ShowsTheFormsSelections_data() {
    QTest::addColumn<QString>("stored_alias");
    QTest::addColumn<QString>("stored_tipo");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<int>("host_index");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QStringList>("hosts");

    QTest::newRow("stored values selected") << "ALFA"
                                            << "Combustivel"
                                            << "Alfa" << 0 << "CAIXA01"
                                            << "Combustivel" << QStringList{"CAIXA01"};
    // A drop-down list selects its first item by itself; the form's "nothing" must hold.
    QTest::newRow("nothing selected") << "Alfa"
                                      << "item"
                                      << "" << -1 << ""
                                      << "" << QStringList{};
  }

  // The lists show the form's items and selections (the matching rules are the form's own).
  void ShowsTheFormsSelections() {
    QFETCH(QString, stored_alias);
    QFETCH(QString, stored_tipo);
    QFETCH(QString, alias);
    QFETCH(int, host_index);
    QFETCH(QString, host);
    QFETCH(QString, tipo);
    QFETCH(QStringList, hosts);

    Station station;
    auto settings = station.SettingsWith(
        Values(stored_alias.toStdString(), "CAIXA01", stored_tipo.toStdString(), "BEBIDAS"));
    WhenConfigShown([&](TFrmConfig* dialog) {
      QCOMPARE(dialog->comboAlias->currentText(), alias);
      QCOMPARE(Items(*dialog->comboHosts), hosts);
      QCOMPARE(dialog->comboHosts->currentIndex(), host_index);
      QCOMPARE(dialog->comboHosts->currentText(), host);
      QCOMPARE(dialog->CBTiposEnvio->currentText(), tipo);
      QCOMPARE(dialog->MemoSubGrupo->toPlainText(), QStringLiteral("BEBIDAS"));
      QVERIFY(dialog->MemoSubGrupo->isEnabled());
      dialog->reject();
    });
    QVERIFY(!station.Edit(*settings));
    // Selections made from code set no working host: only the user's picks reach the form.
    QVERIFY(station.working_hosts.empty());
  }

  // Picking an alias reconnects at once to it and lists its hosts with none selected; picking a host
  // sets the worker's working host at once. Cancelling keeps both effects but not the settings.
  void PickingAliasReconnectsAndPickingHostSetsWorkingHost() {
    Station station;
    auto settings = station.SettingsWith(Values("ALFA", "CAIXA01", "Item"));
    const std::string file_before = vigilato::testing::ReadFileBytes(station.settings_file);
    QStringList hosts_after_pick;
    int host_index_after_pick = 0;
    std::string product_after_pick;
    WhenConfigShown([&](TFrmConfig* dialog) {
      QCOMPARE(Items(*dialog->comboHosts), QStringList{"CAIXA01"});
      PickNext(dialog->comboAlias);  // "BETA"
      hosts_after_pick = Items(*dialog->comboHosts);
      host_index_after_pick = dialog->comboHosts->currentIndex();
      product_after_pick = station.ConnectedProduct();
      PickNext(dialog->comboHosts);  // "PISTA02"
      QTest::mouseClick(dialog->ImgCancel, Qt::LeftButton, {}, dialog->ImgCancel->rect().center());
    });
    QVERIFY(!station.Edit(*settings));

    QCOMPARE(hosts_after_pick, QStringList{"PISTA02"});
    QCOMPARE(host_index_after_pick, -1);
    QCOMPARE(product_after_pick, std::string("PRODUTO-BETA"));
    QCOMPARE(station.working_hosts, std::vector<std::string>{"PISTA02"});
    QCOMPARE(station.ConnectedProduct(), std::string("PRODUTO-BETA"));
    QCOMPARE(settings->Values(), Values("ALFA", "CAIXA01", "Item"));
    QCOMPARE(vigilato::testing::ReadFileBytes(station.settings_file), file_before);
  }

  // Picking the alias already connected still closes and reopens the connection and rebuilds the list.
  void PickingTheConnectedAliasAgainRebuildsTheHosts() {
    Station station;
    auto settings = station.SettingsWith(Values("BETA", "PISTA02", "Item"));
    int host_index_after_pick = 0;
    WhenConfigShown([&](TFrmConfig* dialog) {
      QCOMPARE(dialog->comboHosts->currentIndex(), 0);
      PickFromPopup(dialog->comboAlias, 1);  // "BETA" again
      host_index_after_pick = dialog->comboHosts->currentIndex();
      QCOMPARE(Items(*dialog->comboHosts), QStringList{"PISTA02"});
      dialog->reject();
    });
    QVERIFY(!station.Edit(*settings));
    QCOMPARE(host_index_after_pick, -1);
    QCOMPARE(station.ConnectedProduct(), std::string("PRODUTO-BETA"));
  }

  void ConfirmingSavesTheFourValues() {
    Station station;
    auto settings = station.SettingsWith(Values("ALFA", "CAIXA01", "Combustivel", "BEBIDAS"));
    bool memo_enabled_for_item = true;
    bool memo_enabled_for_subgroups = false;
    WhenConfigShown([&](TFrmConfig* dialog) {
      PickNext(dialog->comboAlias);    // "BETA"
      PickNext(dialog->comboHosts);    // "PISTA02"
      PickNext(dialog->CBTiposEnvio);  // "Item"
      memo_enabled_for_item = dialog->MemoSubGrupo->isEnabled();
      QTest::keyClick(dialog->CBTiposEnvio, Qt::Key_End);  // "SubGrupos Selecionados"
      memo_enabled_for_subgroups = dialog->MemoSubGrupo->isEnabled();
      dialog->MemoSubGrupo->setPlainText(QStringLiteral("BEBIDAS;ACESSÓRIOS"));
      QTest::mouseClick(dialog->ImgOK, Qt::LeftButton, {}, dialog->ImgOK->rect().center());
    });
    QVERIFY(station.Edit(*settings));

    QVERIFY(!memo_enabled_for_item);
    QVERIFY(memo_enabled_for_subgroups);
    const SettingsValues chosen = Values("BETA", "PISTA02", "SubGrupos Selecionados", "BEBIDAS;ACESSÓRIOS");
    QCOMPARE(settings->Values(), chosen);
    TSettings reread(station.settings_file);
    QCOMPARE(reread.Values(), chosen);
  }

  void CancellingChangesNeitherSettingsNorFile_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel picture") << "picture";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
  }

  void CancellingChangesNeitherSettingsNorFile() {
    QFETCH(QString, how);
    Station station;
    const SettingsValues stored = Values("ALFA", "CAIXA01", "Item", "FILTROS");
    auto settings = station.SettingsWith(stored);
    const std::string file_before = vigilato::testing::ReadFileBytes(station.settings_file);
    WhenConfigShown([how](TFrmConfig* dialog) {
      QTest::keyClick(dialog->CBTiposEnvio, Qt::Key_End);
      dialog->MemoSubGrupo->setPlainText(QStringLiteral("OUTROS"));
      if (how == "picture") {
        QTest::mouseClick(dialog->ImgCancel, Qt::LeftButton, {}, dialog->ImgCancel->rect().center());
      } else if (how == "esc") {
        QTest::keyClick(dialog, Qt::Key_Escape);
      } else {
        dialog->close();
      }
    });
    QVERIFY(!station.Edit(*settings));
    QCOMPARE(settings->Values(), stored);
    QCOMPARE(vigilato::testing::ReadFileBytes(station.settings_file), file_before);
  }

  // Confirming what the form refuses (here: no host) shows the box and keeps the dialog open.
  void ConfirmingWithoutAHostGivesDadosInvalidos() {
    Station station;
    const SettingsValues stored = Values("ALFA", "", "Item");
    auto settings = station.SettingsWith(stored);
    QString box_text;
    bool open_after_box = false;
    WhenConfigShown([&](TFrmConfig* dialog) {
      QVERIFY(dialog->comboHosts->currentText().isEmpty());
      vigilato::test::WhenModalOf<QMessageBox>([&box_text](QMessageBox* box) {
        box_text = box->text();
        box->accept();
      });
      QTest::mouseClick(dialog->ImgOK, Qt::LeftButton, {}, dialog->ImgOK->rect().center());
      open_after_box = dialog->isVisible();
      dialog->reject();
    });
    QVERIFY(!station.Edit(*settings));
    QCOMPARE(box_text, QStringLiteral("Dados inválidos!"));
    QVERIFY(open_after_box);
    QCOMPARE(settings->Values(), stored);
  }

  // A database that cannot be opened: the error leaves EditParams before the dialog is shown.
  void FailedFirstConnectionLeavesBeforeTheDialog() {
    Station station;
    vigilato::WriteAliasSection(
        station.alias_file,
        {"RUIM", "Firebird", (station.folder / "nao-existe.fdb").string(), "SYSDBA", "x"});
    auto settings = station.SettingsWith(Values("RUIM", "CAIXA01", "Item"));
    bool dialog_shown = false;
    const QPointer<QTimer> watch =
        vigilato::test::WhenModalOf<TFrmConfig>([&dialog_shown](TFrmConfig* dialog) {
          dialog_shown = true;
          dialog->reject();
        });
    QVERIFY_THROWS_EXCEPTION(vigilato::DatabaseError, station.Edit(*settings));
    delete watch.data();
    QVERIFY(!dialog_shown);
    QCOMPARE(settings->Values(), Values("RUIM", "CAIXA01", "Item"));
  }

  // A database that cannot be opened after a pick: the error is shown, the dialog stays open with the
  // previous hosts, and the connection is left closed.
  void FailedReconnectionIsReportedAndKeepsTheHosts() {
    Station station;
    vigilato::WriteAliasSection(
        station.alias_file,
        {"RUIM", "Firebird", (station.folder / "nao-existe.fdb").string(), "SYSDBA", "x"});
    auto settings = station.SettingsWith(Values("BETA", "PISTA02", "Item"));
    QString error_title_icon;
    QStringList hosts_after;
    bool open_after = false;
    WhenConfigShown([&](TFrmConfig* dialog) {
      vigilato::test::WhenModalOf<QMessageBox>([&error_title_icon](QMessageBox* box) {
        error_title_icon = box->icon() == QMessageBox::Critical ? QStringLiteral("critical") : QString();
        box->accept();
      });
      PickNext(dialog->comboAlias);  // "RUIM"
      hosts_after = Items(*dialog->comboHosts);
      open_after = dialog->isVisible();
      dialog->reject();
    });
    QVERIFY(!station.Edit(*settings));
    QCOMPARE(error_title_icon, QStringLiteral("critical"));
    QCOMPARE(hosts_after, QStringList{"PISTA02"});
    QVERIFY(open_after);
    QVERIFY(!station.dm.Connected());
  }

  // The settings object runs the dialog through the callable it is given.
  void PlugsIntoTheSettings() {
    Station station;
    auto settings = station.SettingsWith(Values("ALFA", "CAIXA01", "Item"));
    std::vector<std::string> hosts_set;
    settings->SetEditDialog(vigilato::qt_shell::MakeConfigEditDialog(
        station.dm, [&hosts_set](const std::string& host) { hosts_set.push_back(host); },
        station.alias_file));
    WhenConfigShown([](TFrmConfig* dialog) {
      PickFromPopup(dialog->comboHosts, 0);  // the one host again
      QTest::mouseClick(dialog->ImgOK, Qt::LeftButton, {}, dialog->ImgOK->rect().center());
    });
    QVERIFY(settings->EditParams());
    QCOMPARE(hosts_set, std::vector<std::string>{"CAIXA01"});
    QCOMPARE(settings->AliasOrv(), std::string("Alfa"));
  }
};

QTEST_MAIN(ConfigDialogTest)
#include "config_dialog_test.moc"
