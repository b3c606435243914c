// The publishing step's fuel selection takes exactly the pending rows of this service whose item has a
// nozzle (active or not), once each, with the first nozzle's tank, whatever else is pending beside them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/text.h"
#include "monitor/thread_monitora_preco.h"
#include "publish/modalidade_produto.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using testing::WorkerStation;

TEST(FuelSelection, TakesThePendingRowsOfItemsWithANozzleAmongABacklog) {
  WorkerStation::Options options;
  options.data.item_count = 40;  // 12 fuels and 28 shop items
  options.tipo_envio = kTipoEnvioCombustivelEItem;
  WorkerStation station(options);
  // A backlog of pending shop items, and fuels in every state the selection must tell apart.
  for (const std::string& cod_barra : station.Barcodes("where ind_combustivel = 'N'")) {
    station.PutMonitorRow(cod_barra, "AX", "N", Money::FromCount(10000), "S");
  }
  station.PutMonitorRow("9000009", "AX", "N", Money::FromCount(41990), "N");  // tank "ALCOOL HIDRATADO"
  station.PutMonitorRow("9000012", "AX", "N", Money::FromCount(71900), "N");  // its one nozzle is inactive
  station.PutMonitorRow("9000001", "AX", "N", Money::FromCount(62990), "N");  // two nozzles
  station.PutMonitorRow("9000002", "XY", "N", Money::FromCount(64990), "N");  // another application's
  station.PutMonitorRow("9000004", "AX", "S", Money::FromCount(41890), "N");  // already notified
  station.Exec("delete from tab_bico where cod_barra = '9000005'");           // a fuel without nozzle
  station.PutMonitorRow("9000005", "AX", "N", Money::FromCount(43890), "N");

  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.EnviaAtualizacoes();

  const std::vector<RecordedRequest> requests = station.Simulator().Record().Requests();
  ASSERT_EQ(requests.size(), 1u);
  const nlohmann::json list = nlohmann::json::parse(requests.front().body);
  ASSERT_EQ(list.size(), 3u + 10u);  // the fuel selection, then a batch of the item selection
  std::set<std::string> fuels;
  for (std::size_t i = 0; i < 3; ++i) fuels.insert(list[i].at("codigoBarras").get<std::string>());
  EXPECT_EQ(fuels, (std::set<std::string>{"9000001", "9000009", "9000012"}));
  for (std::size_t i = 0; i < 3; ++i) {
    if (list[i].at("codigoBarras") == "9000009") {
      EXPECT_EQ(list[i].at("modalidadeProduto"), "ETANOL") << "the tank's product counts";
    }
  }
}

// What a product entry shows of its row: barcode, modality (which the nozzle's tank takes part in),
// description and price.
using Entry = std::tuple<std::string, std::string, std::string, long long>;

// The fuel selection read the plain way: every pending row of the service, with an item and the item's
// first nozzle, each with its first nozzle's tank; no limit on the number of rows.
std::set<Entry> FuelRowsWalkingThePendingRows(WorkerStation& station) {
  std::set<Entry> entries;
  station.Select(
      "select a.cod_barra, a.val_ultimo_preco, b.des_item, d.des_produto from tab_monitoramento_preco a "
      "inner join tab_item b on (a.cod_barra = b.cod_barra) inner join tab_bico c on (c.cod_bico = "
      "(select first 1 cod_bico from tab_bico f where f.cod_barra = b.cod_barra)) left join tab_tanque d "
      "on (d.cod_tanque = c.cod_tanque) where a.ind_notificado = 'N' and a.ind_app = 'AX'",
      [&](const FbQuery& q) {
        const std::string des_item = q.FieldText("des_item");
        entries.insert({TrimBlanksAndControls(q.FieldText("cod_barra")),
                        ObtemModalidadeProduto(des_item, q.FieldText("des_produto")), des_item,
                        q.FieldMoney("val_ultimo_preco").ten_thousandths});
      });
  return entries;
}

int PendingRowsWithItem(WorkerStation& station) {
  int count = 0;
  station.Select(
      "select count(*) from tab_monitoramento_preco a inner join tab_item b on (a.cod_barra = b.cod_barra) "
      "where a.ind_notificado = 'N' and a.ind_app = 'AX'",
      [&](const FbQuery& q) { count = q.FieldInt(q.FieldName(0)); });
  return count;
}

// The selection walks the nozzles instead of the pending rows; over random states of the monitoring
// table it must take the same rows with the same nozzle's tank: all of them when there are at most ten,
// else ten of them, each once.
TEST(FuelSelection, TakesTheSameRowsAsWalkingThePendingRows) {
  WorkerStation::Options options;
  options.data.item_count = 40;  // 12 fuels and 28 shop items
  options.tipo_envio = kTipoEnvioCombustivel;
  WorkerStation station(options);
  const std::string shop_item = *station.Barcodes("where ind_combustivel = 'N'").begin();
  // Nozzles in every shape the selection meets.
  station.Exec("delete from tab_bico where cod_barra = '9000005'");  // a fuel without nozzle
  station.Exec("insert into tab_tanque (cod_tanque, des_produto) values (901, 'OLEO DIESEL')");
  station.Exec("update tab_bico set cod_tanque = 901 where cod_bico = 2");  // 9000001's nozzles differ
  station.Exec("update tab_bico set cod_tanque = 999 where cod_barra = '9000003'");  // a missing tank
  station.Exec("insert into tab_bico (cod_bico, cod_barra, ind_desativado, cod_tanque) values (9001, '" +
               shop_item + "', 'N', 901)");  // a nozzle on an item that is not flagged a fuel
  station.Exec(
      "insert into tab_bico (cod_bico, cod_barra, ind_desativado, cod_tanque) values "
      "(9002, '7999999', 'N', 1)");  // a nozzle whose item has no record
  station.Exec(
      "insert into tab_bico (cod_bico, cod_barra, ind_desativado, cod_tanque) values "
      "(9003, null, 'N', 1)");

  std::vector<std::string> barcodes;
  for (const std::string& cod_barra : station.Barcodes()) barcodes.push_back(cod_barra);
  barcodes.push_back("7999999");
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  std::mt19937 random(8);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    station.ClearMonitorRows();
    // Fewer pending rows in the early rounds, a backlog of more than ten in the later ones.
    const double pending_share = 0.15 + 0.1 * round;
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    for (const std::string& cod_barra : barcodes) {
      const double state = draw(random);
      const Money price = Money::FromCount(10000 + static_cast<std::int64_t>(random() % 90000));
      if (state < pending_share) {
        station.PutMonitorRow(cod_barra, "AX", "N", price);
      } else if (state < pending_share + 0.3) {
        station.PutMonitorRow(cod_barra, "AX", "S", price);
      } else if (state < pending_share + 0.4) {
        station.PutMonitorRow(cod_barra, "XY", "N", price);  // another application's
      }
    }
    const std::set<Entry> expected = FuelRowsWalkingThePendingRows(station);
    const int item_entries = std::min(10, PendingRowsWithItem(station));
    const std::size_t before = station.Simulator().Record().Requests().size();

    worker.EnviaAtualizacoes();

    const std::vector<RecordedRequest> requests = station.Simulator().Record().Requests();
    if (expected.empty() && item_entries == 0) {
      EXPECT_EQ(requests.size(), before);
      continue;
    }
    ASSERT_EQ(requests.size(), before + 1);
    const nlohmann::json list = nlohmann::json::parse(requests.back().body);
    ASSERT_GE(list.size(), static_cast<std::size_t>(item_entries));
    const std::size_t fuel_entries = list.size() - static_cast<std::size_t>(item_entries);
    EXPECT_EQ(fuel_entries, std::min<std::size_t>(10, expected.size()));
    std::set<Entry> taken;
    for (std::size_t i = 0; i < fuel_entries; ++i) {
      const nlohmann::json& entry = list[i];
      const Entry sent{entry.at("codigoBarras").get<std::string>(),
                       entry.at("modalidadeProduto").get<std::string>(),
                       entry.at("descricaoProduto").get<std::string>(),
                       std::llround(entry.at("valor").get<double>() * 10000)};
      EXPECT_TRUE(expected.count(sent) == 1) << std::get<0>(sent) << " " << std::get<1>(sent);
      EXPECT_TRUE(taken.insert(sent).second) << "twice: " << std::get<0>(sent);
    }
  }
}

}  // namespace
}  // namespace vigilato
