#include "monitor/price_detection.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "monitor/thread_monitora_preco.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using testing::MonitorRow;
using testing::WorkerStation;

WorkerStation::Options SmallStation(const std::string& tipo_envio = kTipoEnvioItem) {
  WorkerStation::Options options;
  options.data.item_count = 40;  // 12 fuels and 28 shop items
  options.tipo_envio = tipo_envio;
  return options;
}

std::set<std::string> RowBarcodes(WorkerStation& station) {
  std::set<std::string> barcodes;
  for (const auto& [cod_barra, row] : station.MonitorRows()) barcodes.insert(cod_barra);
  return barcodes;
}

void RunPass(WorkerStation& station, const std::string& tipo_envio, const std::string& sub_grupos = "") {
  SettingsValues values = station.Settings().Values();
  values.TipoEnvio = tipo_envio;
  values.SubGrupos = sub_grupos;
  station.Settings().SetValues(values);
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.MonitorarPrecos();
}

TEST(MonitorarPrecos, EachKindOfSendingExaminesItsItems) {
  WorkerStation station(SmallStation());
  const std::set<std::string> fuels = station.Barcodes("where ind_combustivel = 'S'");
  const std::set<std::string> all = station.Barcodes();
  const std::set<std::string> bebidas = station.Barcodes("where des_subgrupo_item = 'BEBIDAS'");
  ASSERT_EQ(fuels.size(), 12u);
  ASSERT_EQ(all.size(), 40u);
  ASSERT_FALSE(bebidas.empty());
  struct Case {
    const char* tipo_envio;
    const char* sub_grupos;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"Combustivel", "", fuels},  // the fuel without an active nozzle included
      {"Item", "", all},
      {"Combustivel e Item", "", all},  // fuels examined twice, inserted once
      {"SubGrupos Selecionados", "BEBIDAS", bebidas},
      {"combustivel", "", {}},
      {"Itens", "", {}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tipo_envio);
    station.ClearMonitorRows();
    EXPECT_NO_THROW(RunPass(station, c.tipo_envio, c.sub_grupos));
    EXPECT_EQ(RowBarcodes(station), c.expected);
    const std::map<std::string, Money> prices = station.ItemPrices();
    for (const auto& [cod_barra, row] : station.MonitorRows()) {
      EXPECT_EQ(row.ind_item_novo, "S") << cod_barra;
      EXPECT_EQ(row.ind_notificado, "N") << cod_barra;
      EXPECT_EQ(row.valor, prices.at(cod_barra)) << cod_barra;
    }
  }
}

TEST(MonitorarPrecos, RecordsNewItemsAndChangedPricesOnly) {
  WorkerStation station(SmallStation());
  const std::string cod_barra = *station.Barcodes("where ind_combustivel = 'N'").begin();
  const Money initial = station.ItemPrices().at(cod_barra);
  const auto publish = [&] {
    station.Exec("update tab_monitoramento_preco set ind_notificado = 'S' where cod_barra = :b",
                 [&](FbQuery& q) { q.SetText("b", cod_barra); });
  };
  struct Step {
    const char* what;
    std::function<void()> before;
    MonitorRow expected;
  };
  const Money changed = Money::FromCount(initial.ten_thousandths + 1);  // the fourth decimal
  const Money changed_again = Money::FromCount(initial.ten_thousandths + 25000);
  const std::vector<Step> steps = {
      {"a new item", [] {}, {"N", "S", initial}},
      {"the same price after publishing", publish, {"S", "S", initial}},
      {"a change in the fourth decimal", [&] { station.SetPrice(cod_barra, changed); }, {"N", "N", changed}},
      {"the same price again", publish, {"S", "N", changed}},
      {"a change of an unpublished new item loses its new mark",
       [&] {
         station.PutMonitorRow(cod_barra, "AX", "N", changed, "S");
         station.SetPrice(cod_barra, changed_again);
       },
       {"N", "N", changed_again}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    RunPass(station, kTipoEnvioItem);
    const MonitorRow row = station.MonitorRows().at(cod_barra);
    EXPECT_EQ(row.ind_notificado, step.expected.ind_notificado);
    EXPECT_EQ(row.ind_item_novo, step.expected.ind_item_novo);
    EXPECT_EQ(row.valor, step.expected.valor);
  }
}

// A row holding no price counts as no row; it is rewritten as a new item instead of breaking the key.
TEST(MonitorarPrecos, ARowWithoutPriceIsRewrittenAsANewItem) {
  WorkerStation station(SmallStation());
  const std::set<std::string> shop = station.Barcodes("where ind_combustivel = 'N'");
  const std::string zero_row = *shop.begin();
  const std::string null_row = *std::next(shop.begin());
  station.PutMonitorRow(zero_row, "AX", "S", Money{}, "N");
  station.PutMonitorRow(null_row, "AX", "S", std::nullopt, "N");
  EXPECT_NO_THROW(RunPass(station, kTipoEnvioItem));
  const std::map<std::string, Money> prices = station.ItemPrices();
  const std::map<std::string, MonitorRow> rows = station.MonitorRows();
  for (const std::string& cod_barra : {zero_row, null_row}) {
    SCOPED_TRACE(cod_barra);
    EXPECT_EQ(rows.at(cod_barra).ind_item_novo, "S");
    EXPECT_EQ(rows.at(cod_barra).ind_notificado, "N");
    EXPECT_EQ(rows.at(cod_barra).valor, prices.at(cod_barra));
  }
  EXPECT_EQ(rows.size(), 40u);
}

TEST(MonitorarPrecos, AnItemWithoutPriceNoLongerStopsThePass) {
  WorkerStation station(SmallStation());
  const std::set<std::string> shop = station.Barcodes("where ind_combustivel = 'N'");
  const std::string zero = *shop.begin();
  station.SetPrice(zero, Money{});
  try {
    RunPass(station, kTipoEnvioItem);
    FAIL() << "the pass raised nothing";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), ("Preço padrão atual do item: " + zero + "é igual a zero").c_str());
  }
  std::set<std::string> expected = station.Barcodes();
  expected.erase(zero);
  EXPECT_EQ(RowBarcodes(station), expected) << "every other item was examined and recorded";
}

TEST(MonitorarPrecos, SeveralItemsWithoutPriceRaiseTheFirstOnceAtTheEnd) {
  WorkerStation station(SmallStation());
  const std::set<std::string> shop = station.Barcodes("where ind_combustivel = 'N'");
  const std::string zero = *shop.begin();
  const std::string null_price = *std::next(shop.begin());
  station.SetPrice(zero, Money{});
  station.SetPrice(null_price, std::nullopt);
  try {
    RunPass(station, kTipoEnvioCombustivelEItem);
    FAIL() << "the pass raised nothing";
  } catch (const std::runtime_error& error) {
    const std::set<std::string> allowed = {ZeroPriceMessage(zero), ZeroPriceMessage(null_price)};
    EXPECT_EQ(allowed.count(error.what()), 1u) << error.what();
  }
  EXPECT_EQ(RowBarcodes(station).size(), 38u);
}

// Subgroup names are compared as given, never read as SQL.
TEST(MonitorarPrecos, SubgroupFilterMatchesExactNamesOnly) {
  WorkerStation station(SmallStation());
  station.AddItem("T-QUOTE", "ITEM COM ASPA", Money::FromCount(10000), "D'AGUA");
  station.AddItem("T-INJECT", "ITEM INJECAO", Money::FromCount(20000), "' or 1=1 --");
  station.AddItem("T-DQUOTE", "ITEM ASPAS DUPLAS", Money::FromCount(30000), "A\"B");
  station.AddItem("T-EMPTY", "ITEM SEM SUBGRUPO", Money::FromCount(40000), "");
  station.AddItem("T-BLANK", "ITEM COM BRANCO", Money::FromCount(50000), " BEBIDAS");
  const std::set<std::string> all = station.Barcodes();
  const std::set<std::string> bebidas = station.Barcodes("where des_subgrupo_item = 'BEBIDAS'");
  const std::set<std::string> fuels = station.Barcodes("where ind_combustivel = 'S'");
  std::set<std::string> bebidas_filtros = station.Barcodes("where des_subgrupo_item = 'FILTROS'");
  bebidas_filtros.insert(bebidas.begin(), bebidas.end());
  struct Case {
    const char* sub_grupos;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"' or 1=1 --", {"T-INJECT"}},
      {"D'AGUA", {"T-QUOTE"}},
      {"A\"B", {"T-DQUOTE"}},
      {"BEBIDAS", bebidas},
      {"BEBIDAS;", bebidas},
      {" BEBIDAS", {"T-BLANK"}},  // pieces are not trimmed
      {"BEBIDAS;FILTROS", bebidas_filtros},
      {"D'AGUA;' or 1=1 --", {"T-QUOTE", "T-INJECT"}},
      {"D'AGUA;;A\"B", {"T-QUOTE", "T-EMPTY", "T-DQUOTE"}},  // the empty piece matches the empty name
      {"COMBUSTÍVEIS", fuels},
      {"NADA", {}},
      {"", all},
      {"   ", all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("SubGrupos \"") + c.sub_grupos + "\"");
    station.ClearMonitorRows();
    EXPECT_NO_THROW(RunPass(station, kTipoEnvioSubGrupos, c.sub_grupos));
    EXPECT_EQ(RowBarcodes(station), c.expected);
  }
}

}  // namespace
}  // namespace vigilato
