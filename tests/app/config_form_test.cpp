/*
 * Runs the settings form against two seeded station databases, from the stored values it loads to
 * the picks and the saved result. A test prepares the alias file and, where it matters, the
 * connection before it makes the form; Load then preselects the stored values, and the Pick calls
 * change them as a user would. The database module belongs to the fixture and is shared with the
 * form, so a test can open a connection beforehand or look at the one the form leaves. Hosts the
 * form hands to its callback gather in working_hosts_, which tells a host picked by the user from
 * one merely preselected.
 */
#include "app/config_form.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "alias_section_writer.h"
#include "config/alias_file.h"
#include "config/settings.h"
#include "data/database_error.h"
#include "data/database_module.h"
#include "data/fb_query.h"
#include "support/recording_notifier.h"
#include "support/seeded_database.h"
#include "support/temp_folder.h"
#include "support/test_database.h"

namespace vigilato {
namespace {

using testing::SeededDatabase;
using testing::TempFolder;
using Strings = std::vector<std::string>;

// The product name is what tells the stations apart later: ConnectedProduct reads it back to show
// which database is open.
station_db::DataOptions SmallStation(const std::string& host, const std::string& product) {
  station_db::DataOptions options;
  options.item_count = 4;
  options.host_name = host;
  options.product = product;
  return options;
}

// Two stations named in an alias file, a settings file and the database module.
class ConfigFormTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the file path and both databases exist by now.
  // The order of the calls fixes the indexes the tests use: Alfa is 0 and BETA is 1. Alfa is in
  // mixed case so that the matching of stored values in upper case can be seen.
  ConfigFormTest() {
    AddAlias("Alfa", alfa_);
    AddAlias("BETA", beta_);
  }

  void AddAlias(const std::string& name, const SeededDatabase& database) {
    WriteAliasSection(alias_file_, testing::TestDatabaseAlias(name, database.DatabasePath()));
  }

  // The callback captures the fixture, so a form must not outlive the test that made it.
  ConfigForm MakeForm() {
    return ConfigForm(
        dm_, alias_file_, [this](const std::string& host) { working_hosts_.push_back(host); },
        std::chrono::milliseconds(0));
  }

  std::string ConnectedProduct() { return dm_.ObtemValorParametroSistema(5); }

  // An alias whose database file does not exist.
  void AddBrokenAlias(const std::string& name) {
    // The section itself is complete, so the alias is listed and can be selected; only opening its
    // database fails.
    WriteAliasSection(alias_file_, testing::TestDatabaseAlias(name, folder_ / "nao-existe.fdb"));
  }

  SeededDatabase alfa_{SmallStation("CAIXA01", "PRODUTO-ALFA")};
  SeededDatabase beta_{SmallStation("PISTA02", "PRODUTO-BETA")};
  TempFolder folder_{"vigilato-config-form"};
  // Built from folder_ and handed to dm_, so it has to stay declared between the two. Members are
  // destroyed in reverse order, so dm_ goes before the folder and the databases it may be
  // connected to.
  std::filesystem::path alias_file_ = folder_ / "Cortessa.ini";
  testing::RecordingNotifier notifier_;
  TDM dm_{alias_file_};
  Strings working_hosts_;
};

// Before Load the form already knows the aliases and the kinds, but no hosts, since those come
// from a connected database.
TEST_F(ConfigFormTest, OffersTheAliasesAndTheFourKindsWithNothingSelected) {
  const ConfigForm form = MakeForm();
  EXPECT_EQ(form.Aliases(), (Strings{"Alfa", "BETA"}));
  EXPECT_EQ(ConfigForm::TiposEnvio(),
            (Strings{"Combustivel", "Item", "Combustivel e Item", "SubGrupos Selecionados"}));
  EXPECT_EQ(form.SelectedAlias(), ConfigForm::kNoSelection);
  EXPECT_TRUE(form.Hosts().empty());
  EXPECT_FALSE(form.CanConfirm());
}

// The expected selections are indexes from zero into the form's lists, with -1 for nothing
// selected.
struct PreselectCase {
  std::string stored_alias;
  std::string stored_host;
  std::string stored_tipo;
  std::string extra_alfa_host;  // a second host in Alfa's database, when not empty
  int alias;                    // expected selections
  int host;
  int tipo;
};

// GoogleTest finds this by its name and prints the case with it when a test fails; otherwise it
// would show the raw bytes of the struct.
void PrintTo(const PreselectCase& c, std::ostream* out) {
  *out << "stored " << c.stored_alias << " / " << c.stored_host << " / " << c.stored_tipo << ", extra host '"
       << c.extra_alfa_host << "'";
}

class ConfigFormPreselectTest : public ConfigFormTest, public ::testing::WithParamInterface<PreselectCase> {};

// A stored value matches an item when the item in upper case equals it; the stored value is not
// converted, so a stored value in lower case matches nothing; of two matching items the last wins. The
// kind must match exactly.
TEST_P(ConfigFormPreselectTest, PreselectsTheStoredValues) {
  const PreselectCase& c = GetParam();
  if (!c.extra_alfa_host.empty()) {
    // Has to be in the table before Load, which reads the host list. Each case has a fixture of
    // its own, so the extra row does not reach the next one.
    alfa_.Execute("insert into tab_parametro_host (cod_parametro, nom_host, val_parametro) values (1, '" +
                  c.extra_alfa_host + "', 'x')");
  }
  ConfigForm form = MakeForm();
  form.Load(SettingsValues{c.stored_alias, c.stored_host, c.stored_tipo, "BEBIDAS"});
  EXPECT_EQ(form.SelectedAlias(), c.alias);
  EXPECT_EQ(form.SelectedHost(), c.host);
  EXPECT_EQ(form.SelectedTipoEnvio(), c.tipo);
  EXPECT_EQ(form.SubGrupos(), "BEBIDAS");
  // Holds for every case, whatever the stored kind: loading leaves the filter editable, and only a
  // pick of another kind closes it.
  EXPECT_TRUE(form.SubGruposEnabled());
  // Preselecting a host does not set the working host; only PickHost does.
  EXPECT_TRUE(working_hosts_.empty());
}

// For example, stored "ALFA" equals "Alfa" in upper case and selects 0, while stored "Alfa" does
// not equal "ALFA" and selects nothing, which leaves no host either. With hosts CAIXA01 and
// caixa01, both read "CAIXA01" in upper case: stored "CAIXA01" takes the last, index 1, and stored
// "caixa01" takes none, although an item is spelled just so.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigFormPreselectTest,
                         ::testing::Values(PreselectCase{"ALFA", "CAIXA01", "Item", "", 0, 0, 1},
                                           PreselectCase{"BETA", "PISTA02", "SubGrupos Selecionados", "", 1,
                                                         0, 3},
                                           PreselectCase{"BETA", "", "Combustivel e Item", "", 1, -1, 2},
                                           PreselectCase{"ALFA", "caixa01", "item", "", 0, -1, -1},
                                           PreselectCase{"ALFA", "CAIXA01", "combustivel", "", 0, 0, -1},
                                           PreselectCase{"Alfa", "CAIXA01", "Combustivel", "", -1, -1, 0},
                                           PreselectCase{"ALFA", "CAIXA01", "Item", "caixa01", 0, 1, 1},
                                           PreselectCase{"ALFA", "caixa01", "Item", "caixa01", 0, -1, 1}));

// With no alias selected, a closed connection is opened with an empty alias: the user is told the alias
// is not configured and the host list stays empty.
TEST_F(ConfigFormTest, AnUnmatchedAliasConnectsWithAnEmptyNameAndListsNoHosts) {
  ConfigForm form = MakeForm();
  form.Load(SettingsValues{"NENHUM", "CAIXA01", "Item", ""});
  EXPECT_EQ(form.SelectedAlias(), ConfigForm::kNoSelection);
  EXPECT_TRUE(form.Hosts().empty());
  EXPECT_FALSE(dm_.Connected());
  // The empty brackets show that the stored "NENHUM" was not passed on: the name used is that of
  // the selection, which is none.
  EXPECT_EQ(notifier_.Errors(), Strings{"O Alias [] não está configurado. Sessão não existe."});
  EXPECT_EQ(notifier_.Warnings(), Strings{"O Alias não está configurado."});
}

TEST_F(ConfigFormTest, AnOpenConnectionIsKeptAndListsItsHosts) {
  dm_.ConectaBD("BETA");
  ConfigForm form = MakeForm();
  // The alias selected is Alfa while the hosts are those of BETA: Load lists what the open
  // connection offers and does not reconnect to match the selection.
  form.Load(SettingsValues{"ALFA", "PISTA02", "Item", ""});
  EXPECT_EQ(form.SelectedAlias(), 0);
  EXPECT_EQ(form.Hosts(), Strings{"PISTA02"});
  EXPECT_EQ(form.SelectedHost(), 0);
  EXPECT_EQ(ConnectedProduct(), "PRODUTO-BETA");
}

TEST_F(ConfigFormTest, AnEmptyAliasFileListsNothingAndConnectsNothing) {
  // Removed before the form is made. Unlike an unmatched alias, a list with no aliases leads to no
  // connection attempt, hence no message.
  std::filesystem::remove(alias_file_);
  ConfigForm form = MakeForm();
  form.Load(SettingsValues{"ALFA", "CAIXA01", "Item", ""});
  EXPECT_TRUE(form.Aliases().empty());
  EXPECT_TRUE(form.Hosts().empty());
  EXPECT_FALSE(dm_.Connected());
  EXPECT_TRUE(notifier_.Errors().empty());
}

TEST_F(ConfigFormTest, PickingAnAliasReconnectsAndPickingAHostSetsTheWorkingHost) {
  ConfigForm form = MakeForm();
  form.Load(SettingsValues{"ALFA", "CAIXA01", "Item", ""});
  EXPECT_EQ(form.Hosts(), Strings{"CAIXA01"});
  form.PickAlias(1);
  EXPECT_EQ(form.Hosts(), Strings{"PISTA02"});
  EXPECT_EQ(form.SelectedHost(), ConfigForm::kNoSelection);
  EXPECT_EQ(ConnectedProduct(), "PRODUTO-BETA");
  // The new host list drops the host selected before, so the user has to pick again before
  // confirming.
  EXPECT_FALSE(form.CanConfirm());
  form.PickHost(0);
  EXPECT_EQ(working_hosts_, Strings{"PISTA02"});
  EXPECT_TRUE(form.CanConfirm());
}

// The connection is closed and reopened even for the alias already connected, and its hosts listed anew.
TEST_F(ConfigFormTest, PickingTheConnectedAliasAgainRebuildsTheHosts) {
  ConfigForm form = MakeForm();
  form.Load(SettingsValues{"BETA", "PISTA02", "Item", ""});
  // Makes sure a host was selected, or the lost selection below would prove nothing.
  ASSERT_EQ(form.SelectedHost(), 0);
  form.PickAlias(1);
  EXPECT_EQ(form.Hosts(), Strings{"PISTA02"});
  EXPECT_EQ(form.SelectedHost(), ConfigForm::kNoSelection);
  EXPECT_EQ(ConnectedProduct(), "PRODUTO-BETA");
  EXPECT_TRUE(working_hosts_.empty());
}

// A database that cannot be opened when the form loads: the error passes on.
TEST_F(ConfigFormTest, AFailedFirstConnectionPassesOn) {
  AddBrokenAlias("RUIM");
  ConfigForm form = MakeForm();
  EXPECT_THROW(form.Load(SettingsValues{"RUIM", "CAIXA01", "Item", ""}), DatabaseError);
}

// A database that cannot be opened after a pick: the error passes on, the hosts listed before stay and
// the connection is left closed.
TEST_F(ConfigFormTest, AFailedReconnectionPassesOnAndKeepsTheHosts) {
  AddBrokenAlias("RUIM");
  ConfigForm form = MakeForm();
  form.Load(SettingsValues{"BETA", "PISTA02", "Item", ""});
  // Confirms that index 2 is the broken alias before it is picked.
  ASSERT_EQ(form.Aliases(), (Strings{"Alfa", "BETA", "RUIM"}));
  EXPECT_THROW(form.PickAlias(2), DatabaseError);
  EXPECT_EQ(form.Hosts(), Strings{"PISTA02"});
  // The old connection is closed before the new one is tried, so a failure does not fall back to
  // BETA, although its hosts are still listed.
  EXPECT_FALSE(dm_.Connected());
}

struct ConfirmCase {
  const char* name;
  std::string stored_alias;
  std::string stored_host;
  bool connect_alfa_first;
  bool can_confirm;
};

class ConfigFormConfirmTest : public ConfigFormTest, public ::testing::WithParamInterface<ConfirmCase> {};

// Confirming needs both an alias and a host selected.
TEST_P(ConfigFormConfirmTest, NeedsAnAliasAndAHost) {
  const ConfirmCase& c = GetParam();
  // Gives the form a host to select without an alias: "NENHUM" matches nothing, yet CAIXA01 comes
  // from the open connection. Without this the alias condition could not be tested apart from the
  // host's.
  if (c.connect_alfa_first) dm_.ConectaBD("ALFA");
  ConfigForm form = MakeForm();
  form.Load(SettingsValues{c.stored_alias, c.stored_host, "Item", ""});
  EXPECT_EQ(form.CanConfirm(), c.can_confirm);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFormConfirmTest,
                         ::testing::Values(ConfirmCase{"AliasAndHost", "ALFA", "CAIXA01", false, true},
                                           ConfirmCase{"NoHost", "ALFA", "", false, false},
                                           ConfirmCase{"NoAliasButAHostOfTheOpenConnection", "NENHUM",
                                                       "CAIXA01", true, false},
                                           ConfirmCase{"Neither", "NENHUM", "", false, false}),
                         [](const ::testing::TestParamInfo<ConfirmCase>& param_info) {
                           // Becomes part of the test's name, so each has to be unique and hold
                           // letters, digits or underscores only.
                           return std::string(param_info.param.name);
                         });

// Index 1 is "Item" and index 3 is "SubGrupos Selecionados"; the second pick shows that a closed
// filter opens again.
TEST_F(ConfigFormTest, OnlyPickingSubGruposSelecionadosKeepsTheFilterEditable) {
  ConfigForm form = MakeForm();
  form.PickTipoEnvio(1);
  EXPECT_FALSE(form.SubGruposEnabled());
  form.PickTipoEnvio(3);
  EXPECT_TRUE(form.SubGruposEnabled());
}

TEST_F(ConfigFormTest, ConfirmingSavesTheFourValues) {
  TSettings settings(folder_ / "Vigilato.ini");
  ConfigForm form = MakeForm();
  form.Load(settings.Values());
  form.PickAlias(0);
  form.PickHost(0);
  form.PickTipoEnvio(3);
  form.EditSubGrupos("BEBIDAS;DOCES");
  ASSERT_TRUE(form.CanConfirm());
  form.Save(settings);
  const SettingsValues chosen{"Alfa", "CAIXA01", "SubGrupos Selecionados", "BEBIDAS;DOCES"};
  EXPECT_EQ(settings.Values(), chosen);
  // Read by a second object from the same path, which shows that the values reached the file and
  // not only the settings in memory.
  EXPECT_EQ(TSettings(folder_ / "Vigilato.ini").Values(), chosen);
}

// A stored kind that matches none of the four is saved empty when the user picks none.
TEST_F(ConfigFormTest, WithoutAKindAnEmptyKindIsSaved) {
  TSettings settings(folder_ / "Vigilato.ini");
  ConfigForm form = MakeForm();
  form.Load(SettingsValues{"ALFA", "CAIXA01", "COMBUSTIVEL", ""});
  // The alias comes out as the list spells it, "Alfa", not as it was stored, "ALFA". "COMBUSTIVEL"
  // differs from "Combustivel" in case, so no kind is selected and the stored text is not carried
  // over.
  EXPECT_EQ(form.Chosen(), (SettingsValues{"Alfa", "CAIXA01", "", ""}));
  form.Save(settings);
  EXPECT_EQ(TSettings(folder_ / "Vigilato.ini").TipoEnvio(), "");
}

}  // namespace
}  // namespace vigilato
