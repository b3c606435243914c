// The publishing step's fuel selection takes exactly the pending rows of this service whose item has a
// nozzle (active or not), once each, with the first nozzle's tank, whatever else is pending beside them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "monitor/thread_monitora_preco.h"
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

}  // namespace
}  // namespace vigilato
