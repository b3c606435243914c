// A change that a cycle's detection pass records goes out in the publishing step of that same cycle:
// the step reads through a snapshot taken after the pass, not through the pass's own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "monitor/thread_monitora_preco.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using testing::WorkerStation;

TEST(CycleSteps, AChangeRecordedByThePassIsSentByTheSameCycle) {
  WorkerStation::Options options;
  options.data.item_count = 40;
  options.tipo_envio = kTipoEnvioItem;
  WorkerStation station(options);
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());  // paused: the test runs the steps
  const std::string cod_barra = *station.Barcodes("where ind_combustivel = 'N'").begin();

  // Every item recorded and published, as after a first cycle and a drain of its backlog.
  worker.MonitorarPrecos();
  station.Exec("update tab_monitoramento_preco set ind_notificado = 'S'");

  struct Step {
    const char* what;
    Money price;
  };
  const Step steps[] = {{"a changed price", Money::FromCount(87650)},
                        {"changed again in the fourth decimal", Money::FromCount(87651)}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    station.SetPrice(cod_barra, step.price);
    worker.MonitorarPrecos();
    worker.EnviaAtualizacoes();  // the same cycle
    const std::optional<LatestProduct> latest = station.Simulator().Record().Latest(cod_barra);
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(std::llround(latest->product.valor * 10000), step.price.ten_thousandths);
    EXPECT_EQ(station.MonitorRows().at(cod_barra).ind_notificado, "S");
  }
}

}  // namespace
}  // namespace vigilato
