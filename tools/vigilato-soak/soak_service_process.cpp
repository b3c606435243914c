/*
 * Starts the simulator through the shell, learns its process id from one file and its address from
 * its own output, and then talks to it over HTTP. The constructor returns only once the address is
 * known, and the calls after it rely on that address. Each call makes its own client, so calls
 * from different threads share no connection. The destructor ends the process by its id.
 */
#include "soak_service_process.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "platform/process_memory.h"

namespace vigilato {
namespace {

using namespace std::chrono_literals;

constexpr const char* kListeningPrefix = "abastix-sim listening on http://";

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// The address from the line the simulator prints once it listens, "" until then.
std::string ListeningAddress(const std::filesystem::path& output) {
  std::ifstream file(output);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(kListeningPrefix, 0) != 0) continue;
    std::string address = line.substr(std::string(kListeningPrefix).size());
    while (!address.empty() && (address.back() == '/' || address.back() == '\r')) address.pop_back();
    return address;
  }
  return "";
}

// A process whose resident memory cannot be read counts as ended.
bool Running(int process_id) { return ResidentMegabytes(process_id).has_value(); }

httplib::Client ToolClient(const std::string& host_port) {
  httplib::Client client("http://" + host_port);
  client.set_connection_timeout(5);
  client.set_read_timeout(30);
  return client;
}

}  // namespace

SoakServiceProcess::SoakServiceProcess(const std::filesystem::path& program,
                                       const std::filesystem::path& folder) {
  const std::filesystem::path output = folder / "service.out";
  const std::filesystem::path pid_file = folder / "service.pid";
  // Output left by an earlier run could hold a listening line with an old port, which would be
  // taken for this one's.
  std::filesystem::remove(output);
  // exec puts the simulator in the subshell's place, so $! is its own id and the destructor's kill
  // reaches it. The & lets system() return at once; its status therefore does not tell whether the
  // program started, which the loop below finds out.
  const std::string start = "(exec " + Quoted(program) + " --port 0 >" + Quoted(output) +
                            " 2>&1 </dev/null) & echo $! >" + Quoted(pid_file);
  if (std::system(start.c_str()) != 0) throw std::runtime_error("the simulator did not start: " + start);
  std::ifstream(pid_file) >> process_id_;
  // An id of 0 must not reach the destructor, as "kill 0" signals the whole process group.
  if (process_id_ <= 0) throw std::runtime_error("no process id for the simulator");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while ((host_port_ = ListeningAddress(output)).empty()) {
    if (!Running(process_id_) || std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the simulator does not listen; see " + output.string());
    }
    std::this_thread::sleep_for(20ms);
  }
  base_url_ = "http://" + host_port_;
}

// Sends the default SIGTERM, allows up to 5 seconds for an orderly end and then forces it.
SoakServiceProcess::~SoakServiceProcess() {
  const std::string id = std::to_string(process_id_);
  (void)std::system(("kill " + id + " 2>/dev/null").c_str());
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (Running(process_id_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  if (Running(process_id_)) (void)std::system(("kill -9 " + id + " 2>/dev/null").c_str());
}

void SoakServiceProcess::SetFaults(const SimFaults& faults) {
  httplib::Client client = ToolClient(host_port_);
  const httplib::Result result =
      client.Post("/sim/faults", SimFaultsToJson(faults).dump(), "application/json");
  if (!result || result->status != 200) throw std::runtime_error("the simulator did not take the faults");
}

// Should an id occur twice in the list, the later entry wins. A reply that is not JSON or lacks a
// field throws the JSON library's own exception.
std::map<std::string, ServiceProduct> SoakServiceProcess::LatestProducts() const {
  httplib::Client client = ToolClient(host_port_);
  const httplib::Result result = client.Get("/sim/state");
  if (!result || result->status != 200) throw std::runtime_error("the simulator did not tell its state");
  const nlohmann::json state = nlohmann::json::parse(result->body);
  std::map<std::string, ServiceProduct> latest;
  for (const nlohmann::json& product : state.at("products")) {
    latest[product.at("identificadorExternoProduto").get<std::string>()] =
        ServiceProduct{product.at("valor").get<double>(), product.at("timesReceived").get<int>()};
  }
  return latest;
}

}  // namespace vigilato
