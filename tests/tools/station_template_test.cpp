// The tests' stations are copies of templates: a copy must hold exactly what seeding the same options
// writes, and a template must never stand in for a station that differs from it.
#include "support/station_template.h"

#include <gtest/gtest.h>

#include <string>

#include "data/fb_connection.h"
#include "data/fb_query.h"
#include "data/fb_transaction.h"
#include "support/temp_folder.h"
#include "support/test_database.h"

namespace vigilato {
namespace {

using testing::StationTemplateKey;

// Every row of `table` in `order`, one line each, NULL told from empty text.
std::string TableText(const std::filesystem::path& file, const std::string& table, const std::string& order) {
  FbConnection connection;
  testing::UseTestDatabase(connection, file);
  std::string text;
  {
    FbTransaction transaction(connection);
    FbQuery query(connection, transaction);
    query.SetSql("select * from " + table + " order by " + order);
    query.Open();
    for (; !query.Eof(); query.Next()) {
      for (std::size_t i = 0; i < query.FieldCount(); ++i) {
        const std::string name = query.FieldName(i);
        text += name + "=" + (query.FieldIsNull(name) ? "<null>" : query.FieldText(name)) + ";";
      }
      text += '\n';
    }
    query.Close();
    transaction.Commit();
  }
  connection.Close();
  return text;
}

TEST(StationTemplateTest, ACopyHoldsWhatSeedingTheSameOptionsWrites) {
  testing::TempFolder folder;
  station_db::SeedOptions seed;
  seed.item_count = 40;
  seed.fuel_share = 0.25;
  seed.host_name = "PISTA02";
  // Written into each copy rather than into the template.
  seed.other_app_base_address = "http://127.0.0.1:65001/outra";
  seed.product = "PRODUTO-TESTE";
  seed.password = testing::TestDatabasePassword();
  seed.database = testing::TestDatabaseName(folder / "seeded.fdb");
  station_db::SeedStationDatabase(seed);
  // The first copy may make the template; the second is made from it.
  testing::MakeStationFile(seed, folder / "copy.fdb");
  testing::MakeStationFile(seed, folder / "second-copy.fdb");

  const struct {
    const char* table;
    const char* order;
  } tables[] = {{"TAB_ITEM", "COD_BARRA"},
                {"TAB_TANQUE", "COD_TANQUE"},
                {"TAB_BICO", "COD_BICO"},
                {"TAB_PARAMETRO_SISTEMA", "COD_PARAMETRO"},
                {"TAB_PARAMETRO_HOST", "NOM_HOST, COD_PARAMETRO"},
                {"TAB_MONITORAMENTO_PRECO", "1"}};
  for (const auto& [table, order] : tables) {
    const std::string seeded = TableText(folder / "seeded.fdb", table, order);
    EXPECT_EQ(TableText(folder / "copy.fdb", table, order), seeded) << table;
    EXPECT_EQ(TableText(folder / "second-copy.fdb", table, order), seeded) << table;
  }
  EXPECT_NE(
      TableText(folder / "copy.fdb", "TAB_PARAMETRO_HOST", "COD_PARAMETRO").find(seed.other_app_base_address),
      std::string::npos);
}

TEST(StationTemplateTest, EveryOptionThatChangesTheDatabaseChangesTheKey) {
  station_db::SeedOptions base;
  base.item_count = 40;  // the default station has a dozen fuels whatever the share
  const struct {
    const char* what;
    void (*change)(station_db::SeedOptions&);
  } changes[] = {
      {"item count", [](station_db::SeedOptions& s) { s.item_count = 41; }},
      {"fuel share", [](station_db::SeedOptions& s) { s.fuel_share = 0.5; }},
      {"host", [](station_db::SeedOptions& s) { s.host_name = "PISTA02"; }},
      {"other application's address",
       [](station_db::SeedOptions& s) { s.other_app_base_address = "http://x"; }},
      {"product", [](station_db::SeedOptions& s) { s.product = "OUTRO"; }},
      {"page size", [](station_db::SeedOptions& s) { s.page_size = 4096; }},
      {"forced writes", [](station_db::SeedOptions& s) { s.forced_writes = true; }},
      {"owner", [](station_db::SeedOptions& s) { s.user = "OUTRO"; }},
  };
  for (const auto& [what, change] : changes) {
    station_db::SeedOptions changed = base;
    change(changed);
    EXPECT_NE(StationTemplateKey(changed), StationTemplateKey(base)) << what;
  }
  // What does not reach the database (where it is made, the password) leaves the key alone.
  station_db::SeedOptions elsewhere = base;
  elsewhere.database = "/elsewhere/station.fdb";
  elsewhere.password = "other";
  EXPECT_EQ(StationTemplateKey(elsewhere), StationTemplateKey(base));
}

}  // namespace
}  // namespace vigilato
