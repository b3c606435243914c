// What the price-service simulator received: the latest entry of every product it took, the number of
// requests per path, and the requests themselves (the latest ones, bodies cut at a bound). Safe to use
// from the server's threads and from the test or program that owns the simulator.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vigilato {

using SimClock = std::chrono::system_clock;

// One product as a product list sent it; the members keep the service's names.
struct ReceivedProduct {
  std::string identificadorExternoProduto;
  std::string descricaoProduto;
  std::string modalidadeProduto;
  std::string status;
  std::string ncm;
  std::string codigoBarras;
  double valor = 0.0;
  std::string tokenIntegracao;
  std::string codigoEmpresa;
};

// The latest entry of a product, with when it came and how its price moved.
struct LatestProduct {
  ReceivedProduct product;
  SimClock::time_point received_at;
  int times_received = 0;
  std::optional<double> previous_valor;  // the price before the latest one, when there was one
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;           // the raw body, cut at the bound
  std::size_t body_size = 0;  // the size of the whole body
  bool body_truncated = false;
  int answered_status = 0;
  std::string fault;   // the fault that hit the answer, "none" when there was none
  bool taken = false;  // the service took what the request carried
  SimClock::time_point received_at;
};

// The token and company code a product list carried, as the status page shows them: the token masked.
struct SeenCredentials {
  std::string masked_token;
  std::string codigo_empresa;
  std::optional<bool> token_matched;    // unset when no token was expected
  std::optional<bool> company_matched;  // unset when no company code was expected
  bool refused = false;                 // refused for them
  int answered_status = 0;
  SimClock::time_point received_at;
};

struct RecordLimits {
  std::size_t max_requests = 1000;
  std::size_t max_body_bytes = 1 << 20;
};

class SimRecord {
 public:
  explicit SimRecord(RecordLimits limits = {});

  void CountArrival(const std::string& path);
  // Keeps the request (cutting its body) and counts a failure of its path when it was not taken.
  void AddRequest(RecordedRequest request);
  // The products of one accepted list, in list order: a later entry of the same product wins.
  void TakeProducts(const std::vector<ReceivedProduct>& products, SimClock::time_point when);
  // Keeps the credentials of a product list and counts it as refused when it was refused for them.
  void AddCredentials(SeenCredentials seen);
  void Clear();

  std::map<std::string, LatestProduct> LatestProducts() const;  // by identificadorExternoProduto
  std::optional<LatestProduct> Latest(const std::string& identificador) const;
  int RequestCount(const std::string& path) const;
  int FailureCount(const std::string& path) const;
  std::vector<RecordedRequest> Requests() const;     // oldest first
  std::vector<SeenCredentials> Credentials() const;  // newest first
  int RefusedCount() const;

  // The views served to scripts and to the status page.
  nlohmann::json StateJson() const;
  nlohmann::json RequestsJson() const;

 private:
  RecordLimits limits_;
  mutable std::mutex lock_;
  std::map<std::string, LatestProduct> latest_;
  std::map<std::string, int> request_counts_;
  std::map<std::string, int> failure_counts_;
  std::deque<RecordedRequest> requests_;
  static constexpr std::size_t kMaxSeenCredentials = 10;  // what the page has room for
  std::deque<SeenCredentials> credentials_;               // newest first
  int refused_count_ = 0;
};

// "2026-03-01T12:34:56.789Z"
std::string FormatUtcTimestamp(SimClock::time_point when);

}  // namespace vigilato
