/*
 * Runs the price detection pass on a small seeded station and checks which items each kind of
 * sending examines, what the monitoring rows hold afterwards and what reaches the monitor log.
 * Each test sets item prices or plants monitoring rows through WorkerStation, calls
 * MonitorarPrecos and reads the rows back. In a row, ind_item_novo "S" tells a new item from a
 * changed price, and ind_notificado "N" means it still waits to be published. Nothing is sent
 * here, so tests imitate publishing by setting ind_notificado to "S" themselves.
 */
#include "monitor/price_detection.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "monitor/thread_monitora_preco.h"
#include "worker_fixture.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using testing::MonitorRow;
using testing::SmallStation;
using testing::WorkerStation;

std::set<std::string> RowBarcodes(WorkerStation& station) {
  std::set<std::string> barcodes;
  for (const auto& [cod_barra, row] : station.MonitorRows()) barcodes.insert(cod_barra);
  return barcodes;
}

// Stores the kind and the subgroups in the station's settings, where they stay after the call, and
// runs one pass with a fresh worker. Nothing a worker remembers from one pass to the next carries
// over, so a test about that memory has to keep its own worker.
void RunPass(WorkerStation& station, const std::string& tipo_envio, const std::string& sub_grupos = "") {
  // Starts from the current values so that only the two fields under test change.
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
  // The kind must match letter for letter: "combustivel" with a small c, "Itens" and the empty
  // text examine nothing, and do so without an error.
  const Case cases[] = {
      {"Combustivel", "", fuels},  // the fuel without an active nozzle included
      {"Item", "", all},
      {"Combustivel e Item", "", all},  // fuels at their nozzle, then the other items
      {"SubGrupos Selecionados", "BEBIDAS", bebidas},
      {"combustivel", "", {}},
      {"Itens", "", {}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tipo_envio);
    // On an empty table each examined item leaves a new row, so the barcodes found are exactly the
    // items examined. Rows kept from the case before would hide a missing one.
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

// Takes one shop item through a chain of states. Each step starts from the row the step before it
// left, so the steps can't be reordered or run alone.
TEST(MonitorarPrecos, RecordsNewItemsAndChangedPricesOnly) {
  WorkerStation station(SmallStation());
  const std::string cod_barra = *station.Barcodes("where ind_combustivel = 'N'").begin();
  const Money initial = station.ItemPrices().at(cod_barra);
  // Only the flag changes, as after a successful sending. A pass that rewrote an unchanged row
  // would turn it back to "N", so an "S" after the pass shows that nothing was written.
  const auto publish = [&] {
    station.Exec("update tab_monitoramento_preco set ind_notificado = 'S' where cod_barra = :b",
                 [&](FbQuery& q) { q.SetText("b", cod_barra); });
  };
  struct Step {
    const char* what;
    std::function<void()> before;
    MonitorRow expected;
  };
  // Money counts ten-thousandths. With a price of 5.4900, a count of 54900, the next count 54901
  // is 5.4901, and adding 25000 to the first gives 79900, which is 7.9900.
  const Money changed = Money::FromCount(initial.ten_thousandths + 1);  // the fourth decimal
  const Money dropped = initial;                                        // down in the fourth decimal
  const Money changed_again = Money::FromCount(initial.ten_thousandths + 25000);
  const std::vector<Step> steps = {
      {"a new item", [] {}, {"N", "S", initial}},
      {"the same price after publishing", publish, {"S", "S", initial}},
      {"a change in the fourth decimal", [&] { station.SetPrice(cod_barra, changed); }, {"N", "N", changed}},
      {"the same price again", publish, {"S", "N", changed}},
      {"a drop in the fourth decimal", [&] { station.SetPrice(cod_barra, dropped); }, {"N", "N", dropped}},
      {"the dropped price again", publish, {"S", "N", dropped}},
      {"a change of an unpublished new item loses its new mark",
       [&] {
         // Plants a row that is pending and still marked new, with a price other than the one the
         // item gets next. The pass must store the new price and clear the new mark.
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
  // Both rows are planted as published and not new, the opposite of what is expected below, so
  // only a rewrite by the pass can give "N" and "S".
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

// An item without a price is skipped, not an error: every other item is examined and recorded, and the
// monitor log names each such item once, when it loses its price, and again only after it has had a
// price in between.
TEST(MonitorarPrecos, AnItemWithoutPriceIsReportedOnceUntilItHasAPriceAgain) {
  WorkerStation station(SmallStation(kTipoEnvioCombustivelEItem));
  const std::set<std::string> shop = station.Barcodes("where ind_combustivel = 'N'");
  const std::string zero = *shop.begin();
  const std::string null_price = *std::next(shop.begin());
  const Money price = station.ItemPrices().at(zero);
  // One line is spelled out in full and the other is built with ZeroPriceMessage, so a change to
  // the wording fails here even if the function and the log still agree.
  const std::string zero_line =
      "Erro MonitorarPrecos: Preço padrão atual do item: " + zero + "é igual a zero";
  const std::string null_line = "Erro MonitorarPrecos: " + ZeroPriceMessage(null_price);
  struct Step {
    const char* what;
    std::function<void()> before;
    std::vector<std::string> new_lines;  // in any order
  };
  const std::vector<Step> steps = {
      {"two items lose their price",
       [&] {
         // A price of zero and a NULL price both count as having no price, and both must lead to
         // the same kind of line.
         station.SetPrice(zero, Money{});
         station.SetPrice(null_price, std::nullopt);
       },
       {zero_line, null_line}},
      {"still without a price", [] {}, {}},
      {"and again", [] {}, {}},
      {"one has a price again", [&] { station.SetPrice(zero, price); }, {}},
      {"and loses it once more", [&] { station.SetPrice(zero, Money{}); }, {zero_line}},
      {"nothing changed", [] {}, {}},
  };
  // One worker serves all steps, because the test is about what is remembered from one pass to the
  // next about items already reported.
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The log keeps growing over the steps, so the lines beyond this count are the ones the
    // current pass added.
    const std::size_t lines_before = station.MonitorLogLines().size();
    step.before();
    EXPECT_NO_THROW(worker.MonitorarPrecos());
    const std::vector<std::string> lines = station.MonitorLogLines();
    ASSERT_GE(lines.size(), lines_before);
    // A multiset ignores the order of the lines but keeps repeats, so an item named twice in one
    // pass fails the comparison.
    const std::multiset<std::string> new_lines(lines.begin() + static_cast<std::ptrdiff_t>(lines_before),
                                               lines.end());
    EXPECT_EQ(new_lines, std::multiset<std::string>(step.new_lines.begin(), step.new_lines.end()));
  }
  std::set<std::string> expected = station.Barcodes();
  // The item set to NULL never has a price during a pass and must have no row. The zero one gained
  // a row in the step that gave its price back, so it is taken out of both sets.
  expected.erase(zero);
  expected.erase(null_price);
  std::set<std::string> recorded = RowBarcodes(station);
  recorded.erase(zero);  // recorded while it had its price
  EXPECT_EQ(recorded, expected) << "every other item was examined and recorded";
}

// A station may price a fuel at its nozzle differently than without one. Under "Combustivel e Item" a
// fuel keeps its nozzle price: the item pass does not take it again, so nothing is rewritten while
// nothing changes.
TEST(MonitorarPrecos, AFuelKeepsItsNozzlePriceWhenItemsAreExaminedToo) {
  WorkerStation station(SmallStation(kTipoEnvioCombustivelEItem));
  // Adds 0.1 at each nozzle, 1000 in Money's count: a fuel with an item price of 6.2990 is
  // expected at 6.3990. Without this the nozzle price and the plain price could be equal and the
  // test would show nothing.
  station.Exec("update tab_bico set val_acrescimo = 0.1");
  // Only fuels with an active nozzle are compared, since a fuel without one has no nozzle price to
  // keep.
  const std::set<std::string> fuels = station.Barcodes(
      "where ind_combustivel = 'S' and exists (select 1 "
      "from tab_bico b where b.cod_barra = tab_item.cod_barra "
      "and b.ind_desativado = 'N')");
  ASSERT_FALSE(fuels.empty());
  const std::map<std::string, Money> prices = station.ItemPrices();
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  for (int pass = 1; pass <= 3; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    worker.MonitorarPrecos();
    const std::map<std::string, MonitorRow> rows = station.MonitorRows();
    for (const std::string& fuel : fuels) {
      SCOPED_TRACE(fuel);
      EXPECT_EQ(rows.at(fuel).valor, Money::FromCount(prices.at(fuel).ten_thousandths + 1000));
      // The first pass creates the row as pending, and the update at the end of the loop marks it.
      // In passes 2 and 3 an "N" would mean the fuel was rewritten, for example at its plain price
      // by the item selection.
      EXPECT_EQ(rows.at(fuel).ind_notificado, pass == 1 ? "N" : "S") << "rewritten without a change";
    }
    station.Exec("update tab_monitoramento_preco set ind_notificado = 'S'");  // as if published
  }
}

// Subgroup names are compared as given, never read as SQL.
TEST(MonitorarPrecos, SubgroupFilterMatchesExactNamesOnly) {
  WorkerStation station(SmallStation());
  // These subgroup names hold quotes, a comment sign, nothing at all or a leading blank. Each
  // would select other items if it were pasted into the statement or trimmed.
  station.AddItem("T-QUOTE", "ITEM COM ASPA", Money::FromCount(10000), "D'AGUA");
  station.AddItem("T-INJECT", "ITEM INJECAO", Money::FromCount(20000), "' or 1=1 --");
  station.AddItem("T-DQUOTE", "ITEM ASPAS DUPLAS", Money::FromCount(30000), "A\"B");
  station.AddItem("T-EMPTY", "ITEM SEM SUBGRUPO", Money::FromCount(40000), "");
  station.AddItem("T-BLANK", "ITEM COM BRANCO", Money::FromCount(50000), " BEBIDAS");
  // Read after the five items are added, so the cases without a filter expect them too.
  const std::set<std::string> all = station.Barcodes();
  const std::set<std::string> bebidas = station.Barcodes("where des_subgrupo_item = 'BEBIDAS'");
  const std::set<std::string> fuels = station.Barcodes("where ind_combustivel = 'S'");
  std::set<std::string> bebidas_filtros = station.Barcodes("where des_subgrupo_item = 'FILTROS'");
  bebidas_filtros.insert(bebidas.begin(), bebidas.end());
  struct Case {
    const char* sub_grupos;
    std::set<std::string> expected;
  };
  // The list is split at semicolons. A semicolon at the end adds no piece, or "BEBIDAS;" would
  // also find T-EMPTY, while two in a row do give an empty piece. A filter of nothing but blanks
  // selects every item.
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
