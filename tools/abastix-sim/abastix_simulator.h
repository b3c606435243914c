// A stand-in for the outside price service on loopback: it serves the service's three paths, records
// what it receives, can be told to answer with faults, and shows the latest prices on a web page.
//
// Paths besides the service's own:
//   GET  /             the status page (latest price of every product, refreshing itself)
//   GET  /sim/state    latest entry per product, request and failure counts, current faults
//   GET  /sim/requests the latest requests with headers and raw bodies
//   GET  /sim/faults   the current faults;  POST /sim/faults replaces them (a JSON object, {} = none)
//   POST /sim/reset    forgets everything received
//
// When told which token and company code to expect, it refuses a product list that carries others as
// the service would (401 or 403 with {"erro": ...}), so a station's settings can be checked on site.
#pragma once

#include <memory>
#include <string>

#include "sim_credentials.h"
#include "sim_faults.h"
#include "sim_record.h"

namespace vigilato {

struct SimulatorOptions {
  int port = 0;  // 0: any free port
  SimFaults faults;
  RecordLimits limits;
  ExpectedCredentials expected;  // product lists carrying others are refused
};

class AbastixSimulator {
 public:
  explicit AbastixSimulator(SimulatorOptions options = {});
  ~AbastixSimulator();
  AbastixSimulator(const AbastixSimulator&) = delete;
  AbastixSimulator& operator=(const AbastixSimulator&) = delete;

  // Binds 127.0.0.1 at the port of the options, serves on a thread of its own and returns the port
  // bound. Throws std::runtime_error when the port cannot be bound or the simulator already started.
  int Start();
  // Ends waiting delays at once, stops serving and joins the thread. Safe to call more than once.
  void Stop();

  int Port() const { return port_; }
  std::string BaseUrl() const;  // "http://127.0.0.1:<port>", no trailing slash

  void SetFaults(const SimFaults& faults);
  SimFaults Faults() const;

  const SimRecord& Record() const { return record_; }
  void Reset();

 private:
  class Server;

  SimulatorOptions options_;
  SimRecord record_;
  FaultPlan faults_;
  std::unique_ptr<Server> server_;
  int port_ = 0;
};

}  // namespace vigilato
