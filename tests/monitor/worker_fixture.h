// What the worker's tests share: how long they wait, the small station most of them use, the product list's
// address, and starting a worker as the program starts it. (cycle_tally.h tallies a worker's cycles.)
#pragma once

#include <chrono>
#include <string>

#include "config/sending_kind.h"
#include "monitor/thread_monitora_preco.h"
#include "publish/abastix_client.h"
#include "worker_station.h"

namespace vigilato::testing {

// How long a test waits for what the worker does in moments: far beyond anything a passing run needs,
// a deadline against hanging only.
inline constexpr std::chrono::seconds kPatience{120};

// Where the worker posts the product list, as the simulator records it.
inline const std::string kProductListPath{kPathListaProduto};

// A station of `item_count` items (40: 12 fuels and 28 shop items) watched under `tipo_envio`.
inline WorkerStation::Options SmallStation(const std::string& tipo_envio = kTipoEnvioItem,
                                           int item_count = 40) {
  WorkerStation::Options options;
  options.data.item_count = item_count;
  options.tipo_envio = tipo_envio;
  return options;
}

// Connects the worker and lets it run, as the program does after start-up.
inline void StartWorker(TThreadMonitoraPreco& worker) {
  worker.DMConectar();
  worker.SetActive(true);
  worker.Resume();
}

}  // namespace vigilato::testing
