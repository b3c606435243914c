// The price-service simulator (abastix-sim) in a process of its own, so that the soak's memory figures
// tell the worker's process from the simulator's, whose answers of ten megabytes cost it far more memory
// than they cost the client. Reached over the simulator's own paths, /sim/faults and /sim/state.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "sim_faults.h"

namespace vigilato {

// What the service holds of one product: its latest price and how many entries of it it took.
struct ServiceProduct {
  double valor = 0.0;
  int times_received = 0;
};

class SoakServiceProcess {
 public:
  // Starts `program` on a free loopback port, its output going to "service.out" in `folder`, and waits
  // until it listens. Throws std::runtime_error when it does not come up.
  SoakServiceProcess(const std::filesystem::path& program, const std::filesystem::path& folder);
  ~SoakServiceProcess();  // ends the process
  SoakServiceProcess(const SoakServiceProcess&) = delete;
  SoakServiceProcess& operator=(const SoakServiceProcess&) = delete;

  const std::string& BaseUrl() const { return base_url_; }  // no trailing slash
  int ProcessId() const { return process_id_; }

  // Both throw std::runtime_error when the simulator does not answer.
  void SetFaults(const SimFaults& faults);
  std::map<std::string, ServiceProduct> LatestProducts() const;  // by identificadorExternoProduto

 private:
  std::string host_port_;  // "127.0.0.1:<port>"
  std::string base_url_;
  int process_id_ = 0;
};

}  // namespace vigilato
