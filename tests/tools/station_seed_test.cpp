// The seeding library: the schema the program relies on and the station it writes.
#include "station_seed.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/database_error.h"
#include "data/fb_query.h"
#include "support/seeded_database.h"
#include "support/temp_folder.h"
#include "support/test_database.h"

namespace vigilato {
namespace {

using testing::SeededDatabase;

// Creates seeded station databases and checks them with plain SQL: the default contents, the price
// procedure, the uniqueness rule of the monitoring table and the effect of the size options.
// SeededDatabase gives each test its own database, so tests may change rows without disturbing the
// others. The last test calls the seeding functions directly, because it needs the same database
// name twice.
TEST(StationSeedTest, DefaultStationHasFuelsWithTanksAndNozzlesShopItemsAndParameters) {
  SeededDatabase db;
  EXPECT_EQ(db.QueryInt("select count(*) from tab_item where ind_combustivel = 'S'"), 12);
  EXPECT_EQ(db.QueryInt("select count(*) from tab_item where ind_combustivel = 'N'"), 300);
  EXPECT_EQ(db.QueryInt("select count(distinct des_subgrupo_item) from tab_item where ind_combustivel = 'N'"),
            6);
  // Some items must lack this code, so that a reader of the table meets the null case as well.
  EXPECT_GT(db.QueryInt("select count(*) from tab_item where cod_ncm is null"), 0);
  EXPECT_EQ(
      db.QueryText("select des_produto from tab_tanque t join tab_bico b on b.cod_tanque = t.cod_tanque "
                   "where b.cod_barra = '9000006'"),
      "OLEO DIESEL S10");
  // The fuel query's nozzle: every fuel has one active nozzle but the one kept without.
  EXPECT_EQ(db.QueryInt("select count(*) from tab_item ti where ti.ind_combustivel = 'S' and (select first 1 "
                        "tb.cod_bico from tab_bico tb where (tb.cod_barra = ti.cod_barra) and "
                        "(tb.ind_desativado = 'N')) is null"),
            1);
  // Accented names survive the trip through Windows-1252.
  const station_db::ItemRow& water = db.Data().items[12 + 12];
  // Index 12 + 12 counts past the 12 fuels into the shop items, so changing the default number or
  // order of items moves this row.
  EXPECT_EQ(water.des_item, "ÁGUA MINERAL 350ML");
  EXPECT_EQ(db.QueryText("select des_item from tab_item where cod_barra = '" + water.cod_barra + "'"),
            "ÁGUA MINERAL 350ML");
  EXPECT_EQ(db.QueryText("select val_parametro from tab_parametro_sistema where cod_parametro = 5"),
            "VAVEZEZIV3");
  for (const int code : {1025, 1026, 2025, 2026}) {
    EXPECT_NE(db.QueryText("select val_parametro from tab_parametro_sistema where cod_parametro = " +
                           std::to_string(code)),
              "")
        << code;
  }
  EXPECT_EQ(
      db.QueryText("select val_parametro from tab_parametro_host where cod_parametro = 20011 and nom_host = "
                   "'CAIXA01'"),
      "Outros");
  EXPECT_EQ(db.QueryText("select val_parametro from tab_parametro_host where cod_parametro = 20008"),
            "http://127.0.0.1:8380");
}

TEST(StationSeedTest, StandardPriceProcedureGivesThePriceAndNoRowForAnUnknownBarcode) {
  SeededDatabase db;
  const std::string call =
      "select PRECOPADRAO from SP_OBTEM_PRECO_PADRAO(1, '%s', null, 'CAIXA01', 1, 'today')";
  auto price_of = [&](const std::string& barcode) {
    std::string sql = call;
    // Swaps the two characters of "%s" for the barcode. It goes in between the SQL quotes
    // unescaped, so it must not contain a quote itself.
    sql.replace(sql.find("%s"), 2, barcode);
    return sql;
  };
  EXPECT_EQ(db.QueryText(price_of("9000001")), "6.299");
  EXPECT_EQ(db.QueryInt("select count(*) from SP_OBTEM_PRECO_PADRAO(1, 'unknown', 3, 'CAIXA01', 1, 'today')"),
            0);
  // A known item without a price still gives one row, with a null price, while an unknown barcode
  // gives no row. Callers can tell the two apart by this.
  db.Execute("update tab_item set val_preco_a = null where cod_barra = '9000001'");
  EXPECT_EQ(db.QueryInt("select count(*) from SP_OBTEM_PRECO_PADRAO(1, '9000001', 1, 'X', 1, 'today') "
                        "where PRECOPADRAO is null"),
            1);
}

TEST(StationSeedTest, MonitoringTableKeepsOneRowPerBarcodeAndApplication) {
  SeededDatabase db;
  const std::string insert =
      "insert into tab_monitoramento_preco (cod_barra, ind_app, ind_notificado, ind_item_novo, "
      "val_ultimo_preco, "
      "dta_alteracao) values ('9000001', 'AX', 'N', 'S', 6.299, 'today')";
  db.Execute(insert);
  // The same barcode and application a second time must fail in the database itself, not in the
  // program.
  EXPECT_THROW(db.Execute(insert), DatabaseError);
  db.Execute("insert into tab_monitoramento_preco (cod_barra, ind_app) values ('9000001', 'ZZ')");
  // One row for 'AX' and one for 'ZZ': the refused insert left nothing behind.
  EXPECT_EQ(db.QueryInt("select count(*) from tab_monitoramento_preco"), 2);
}

// A fuel_share of -1 leaves the number of fuels to the default, which is 12 but no more than the
// number of items.
struct SizeCase {
  int items;
  double fuel_share;
  int expected_fuels;
};

// The test framework finds this by its name and the argument's namespace, and uses it to describe
// the case in a failure.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.items << " items, share " << c.fuel_share; }

class StationSeedSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(StationSeedSizeTest, WritesTheRequestedNumberOfItems) {
  const SizeCase& c = GetParam();
  station_db::DataOptions options;
  options.item_count = c.items;
  options.fuel_share = c.fuel_share;
  options.host_name = "PISTA02";
  SeededDatabase db(options);
  EXPECT_EQ(db.QueryInt("select count(*) from tab_item"), c.items);
  EXPECT_EQ(db.QueryInt("select count(*) from tab_item where ind_combustivel = 'S'"), c.expected_fuels);
  // Each fuel brings one tank, so both counts follow the same expected number.
  EXPECT_EQ(db.QueryInt("select count(*) from tab_tanque"), c.expected_fuels);
  EXPECT_EQ(db.QueryInt("select count(distinct cod_barra) from tab_item"), c.items);  // barcodes are unique
  EXPECT_EQ(db.QueryInt("select count(*) from tab_parametro_host where nom_host = 'PISTA02'"), 6);
}

// With -1, 0 items give 0 fuels, 5 give 5 and 1000 stop at 12. A given share overrides that limit:
// 1000 * 0.1 is 100, and 40 * 1.0 makes each item a fuel.
INSTANTIATE_TEST_SUITE_P(Sizes, StationSeedSizeTest,
                         ::testing::Values(SizeCase{0, -1, 0}, SizeCase{5, -1, 5}, SizeCase{1000, -1, 12},
                                           SizeCase{1000, 0.1, 100}, SizeCase{40, 1.0, 40}));

TEST(StationSeedTest, RefusesToOverwriteAnExistingDatabase) {
  testing::TempFolder folder;
  station_db::SeedOptions options;
  options.database = testing::TestDatabaseName(folder / "twice.fdb");
  options.password = testing::TestDatabasePassword();
  // This first call has to succeed, so that the seeding below meets an existing database under the
  // same name and must throw instead of replacing it.
  station_db::CreateStationDatabase(options);
  EXPECT_THROW(station_db::SeedStationDatabase(options), DatabaseError);
}

}  // namespace
}  // namespace vigilato
