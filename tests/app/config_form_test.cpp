#include "app/config_form.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "alias_section_writer.h"
#include "config/alias_file.h"
#include "config/settings.h"
#include "data/database_module.h"
#include "support/recording_notifier.h"
#include "support/seeded_database.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::SeededDatabase;
using testing::TempFolder;
using Strings = std::vector<std::string>;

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
  ConfigFormTest() {
    AddAlias("Alfa", alfa_);
    AddAlias("BETA", beta_);
  }

  void AddAlias(const std::string& name, const SeededDatabase& database) {
    WriteAliasSection(alias_file_,
                      {name, "Firebird", database.DatabasePath().string(), "SYSDBA", "masterkey"});
  }

  ConfigForm MakeForm() {
    return ConfigForm(
        dm_, alias_file_, [this](const std::string& host) { working_hosts_.push_back(host); },
        std::chrono::milliseconds(0));
  }

  std::string ConnectedProduct() { return dm_.ObtemValorParametroSistema(5); }

  SeededDatabase alfa_{SmallStation("CAIXA01", "PRODUTO-ALFA")};
  SeededDatabase beta_{SmallStation("PISTA02", "PRODUTO-BETA")};
  TempFolder folder_{"vigilato-config-form"};
  std::filesystem::path alias_file_ = folder_ / "Cortessa.ini";
  testing::RecordingNotifier notifier_;
  TDM dm_{alias_file_};
  Strings working_hosts_;
};

TEST_F(ConfigFormTest, OffersTheAliasesAndTheFourKindsWithNothingSelected) {
  const ConfigForm form = MakeForm();
  EXPECT_EQ(form.Aliases(), (Strings{"Alfa", "BETA"}));
  EXPECT_EQ(ConfigForm::TiposEnvio(),
            (Strings{"Combustivel", "Item", "Combustivel e Item", "SubGrupos Selecionados"}));
  EXPECT_EQ(form.SelectedAlias(), ConfigForm::kNoSelection);
  EXPECT_TRUE(form.Hosts().empty());
  EXPECT_FALSE(form.CanConfirm());
}

struct PreselectCase {
  std::string stored_alias;
  std::string stored_host;
  std::string stored_tipo;
  int alias;  // expected selections
  int host;
  int tipo;
};

class ConfigFormPreselectTest : public ConfigFormTest, public ::testing::WithParamInterface<PreselectCase> {};

// A stored value matches an item when the item in upper case equals it; the stored value is not
// converted, so a stored value in lower case matches nothing. The kind must match exactly.
TEST_P(ConfigFormPreselectTest, PreselectsTheStoredValues) {
  const PreselectCase& c = GetParam();
  ConfigForm form = MakeForm();
  form.Load(SettingsValues{c.stored_alias, c.stored_host, c.stored_tipo, "BEBIDAS"});
  EXPECT_EQ(form.SelectedAlias(), c.alias);
  EXPECT_EQ(form.SelectedHost(), c.host);
  EXPECT_EQ(form.SelectedTipoEnvio(), c.tipo);
  EXPECT_EQ(form.SubGrupos(), "BEBIDAS");
  EXPECT_TRUE(form.SubGruposEnabled());
  EXPECT_TRUE(working_hosts_.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFormPreselectTest,
                         ::testing::Values(PreselectCase{"ALFA", "CAIXA01", "Item", 0, 0, 1},
                                           PreselectCase{"BETA", "PISTA02", "SubGrupos Selecionados", 1, 0,
                                                         3},
                                           PreselectCase{"ALFA", "caixa01", "item", 0, -1, -1},
                                           PreselectCase{"Alfa", "CAIXA01", "Combustivel", -1, -1, 0}));

TEST_F(ConfigFormTest, AnOpenConnectionIsKeptAndListsItsHosts) {
  dm_.ConectaBD("BETA");
  ConfigForm form = MakeForm();
  form.Load(SettingsValues{"ALFA", "PISTA02", "Item", ""});
  EXPECT_EQ(form.SelectedAlias(), 0);
  EXPECT_EQ(form.Hosts(), Strings{"PISTA02"});
  EXPECT_EQ(form.SelectedHost(), 0);
  EXPECT_EQ(ConnectedProduct(), "PRODUTO-BETA");
}

TEST_F(ConfigFormTest, AnEmptyAliasFileListsNothingAndConnectsNothing) {
  std::filesystem::remove(alias_file_);
  ConfigForm form = MakeForm();
  form.Load(SettingsValues{});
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
  EXPECT_FALSE(form.CanConfirm());
  form.PickHost(0);
  EXPECT_EQ(working_hosts_, Strings{"PISTA02"});
  EXPECT_TRUE(form.CanConfirm());
}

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
  EXPECT_EQ(TSettings(folder_ / "Vigilato.ini").Values(), chosen);
}

TEST_F(ConfigFormTest, WithoutAKindAnEmptyKindIsSaved) {
  ConfigForm form = MakeForm();
  form.Load(SettingsValues{"ALFA", "CAIXA01", "nenhum", ""});
  EXPECT_EQ(form.Chosen(), (SettingsValues{"Alfa", "CAIXA01", "", ""}));
}

}  // namespace
}  // namespace vigilato
