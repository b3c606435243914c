// The worker running against a seeded station database and the price-service simulator on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "monitor/thread_monitora_preco.h"
#include "worker_fixture.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using testing::kPatience;
using testing::MonitorRow;
using testing::StartWorker;
using testing::WorkerStation;

// Both fuels and shop items are sent, so InStep can cover the whole station.
WorkerStation::Options Station(int item_count) {
  WorkerStation::Options options;
  options.data.item_count = item_count;
  options.tipo_envio = kTipoEnvioCombustivelEItem;
  return options;
}

TEST(EndToEnd, PriceChangesAndNewItemsReachTheService) {
  WorkerStation station(Station(40));
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  StartWorker(worker);
  // The changes below must meet a station already published in full; otherwise the first
  // publication could carry the new price and no change would be detected.
  ASSERT_TRUE(Eventually([&] { return station.InStep(); }, kPatience)) << "the first publication of all";

  const std::string cod_barra = *station.Barcodes("where ind_combustivel = 'N'").begin();
  // Counts are ten-thousandths, so this adds 0.1234 to the current price and is sure to differ
  // from it.
  const Money new_price = Money::FromCount(station.ItemPrices().at(cod_barra).ten_thousandths + 1234);
  station.SetPrice(cod_barra, new_price);
  ASSERT_TRUE(Eventually([&] { return station.PublishedAt(cod_barra, new_price); }, kPatience));
  // The service holds the price before the row is marked, so seeing it published is not enough to
  // read the row; the mark needs its own wait.
  ASSERT_TRUE(
      Eventually([&] { return station.MonitorRows().at(cod_barra).ind_notificado == "S"; }, kPatience));
  MonitorRow row = station.MonitorRows().at(cod_barra);
  EXPECT_EQ(row.valor, new_price);
  // A price change on a known item leaves the new-item flag at "N"; the item added below must get
  // "S".
  EXPECT_EQ(row.ind_item_novo, "N");

  const std::string novo = "7890000099991";
  station.AddItem(novo, "ITEM NOVO DE TESTE", Money::FromCount(123400));
  ASSERT_TRUE(Eventually([&] { return station.PublishedAt(novo, Money::FromCount(123400)); }, kPatience));
  ASSERT_TRUE(Eventually([&] { return station.MonitorRows().at(novo).ind_notificado == "S"; }, kPatience));
  EXPECT_EQ(station.MonitorRows().at(novo).ind_item_novo, "S");
  EXPECT_EQ(station.Simulator().Record().Latest(novo)->product.descricaoProduto, "ITEM NOVO DE TESTE");

  // Stopping first means no cycle is still running when the log is read.
  worker.Stop();
  EXPECT_EQ(station.MonitorLogLines(), std::vector<std::string>{}) << "no step failed";
}

// Prices change at random while the service refuses a share of the requests; once the changes stop,
// the service ends up with every current price and nothing stays pending.
TEST(EndToEnd, TheServiceCatchesUpWithEveryChangeDespiteFailures) {
  WorkerStation station(Station(60));
  SimFaults faults;
  // About three requests in ten are refused, and this stays on to the end, so the last prices also
  // have to get through by retrying.
  faults.failure_share = 0.3;
  faults.seed = 7;
  station.Simulator().SetFaults(faults);
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  StartWorker(worker);

  const std::vector<std::string> barcodes = [&] {
    const std::set<std::string> all = station.Barcodes();
    return std::vector<std::string>(all.begin(), all.end());
  }();
  // A fixed seed repeats the same items and prices on every run, though how they fall across the
  // worker's cycles still varies.
  std::mt19937 random(20260311);
  std::uniform_int_distribution<std::size_t> pick(0, barcodes.size() - 1);
  std::uniform_int_distribution<std::int64_t> price(10000, 999999);
  // With 200 changes over the station's items, many change more than once. A price replaced before
  // it was sent may never reach the service; only the last one of each item counts.
  for (int change = 0; change < 200; ++change) {
    station.SetPrice(barcodes[pick(random)], Money::FromCount(price(random)));
    std::this_thread::sleep_for(10ms);  // spread the changes over the worker's cycles
  }

  EXPECT_TRUE(Eventually([&] { return station.InStep(); }, kPatience));
  // Without at least one refused request the test would pass without having tried any recovery.
  EXPECT_GT(station.Simulator().Record().FailureCount("/api/v1/integracao/produto/lista"), 0);
}

}  // namespace
}  // namespace vigilato
