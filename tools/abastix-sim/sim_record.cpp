/*
 * Keeps an in-memory record of what the simulator received and renders it as JSON. Arrivals,
 * requests, products and credentials come in through separate calls, so each tally moves only when
 * its own method runs. One mutex guards the shared containers, and the readers return copies,
 * which stay valid once the lock is released. The helpers in the anonymous namespace take no lock
 * and rely on their caller for it.
 */
#include "sim_record.h"

#include <cstdio>

namespace vigilato {
namespace {

template <typename Map>
int CountOf(const Map& counts, const std::string& key) {
  const auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}

nlohmann::json ProductJson(const LatestProduct& latest) {
  const ReceivedProduct& product = latest.product;
  nlohmann::json json = {{"identificadorExternoProduto", product.identificadorExternoProduto},
                         {"descricaoProduto", product.descricaoProduto},
                         {"modalidadeProduto", product.modalidadeProduto},
                         {"status", product.status},
                         {"ncm", product.ncm},
                         {"codigoBarras", product.codigoBarras},
                         {"valor", product.valor},
                         {"codigoEmpresa", product.codigoEmpresa},
                         {"receivedAt", FormatUtcTimestamp(latest.received_at)},
                         {"timesReceived", latest.times_received}};
  // The key is present even without an earlier price, as null, so a reader can tell that apart
  // from a price of 0.
  json["previousValor"] = latest.previous_valor ? nlohmann::json(*latest.previous_valor) : nlohmann::json();
  return json;
}

nlohmann::json RequestJson(const RecordedRequest& request) {
  nlohmann::json headers = nlohmann::json::array();
  // Each header becomes a two-element array, not an object member, so repeated header names
  // survive in their stored order.
  for (const auto& [name, value] : request.headers) headers.push_back({name, value});
  return {{"method", request.method},
          {"path", request.path},
          {"headers", headers},
          {"body", request.body},
          {"bodySize", request.body_size},
          {"bodyTruncated", request.body_truncated},
          {"answeredStatus", request.answered_status},
          {"fault", request.fault},
          {"taken", request.taken},
          {"receivedAt", FormatUtcTimestamp(request.received_at)}};
}

nlohmann::json OptionalBool(const std::optional<bool>& value) {
  // Unset becomes null, not false, which keeps "not compared" apart from "did not match".
  return value ? nlohmann::json(*value) : nlohmann::json();
}

nlohmann::json CredentialsJson(const SeenCredentials& seen) {
  return {{"token", seen.masked_token},
          {"codigoEmpresa", seen.codigo_empresa},
          {"tokenMatched", OptionalBool(seen.token_matched)},
          {"companyMatched", OptionalBool(seen.company_matched)},
          {"refused", seen.refused},
          {"answeredStatus", seen.answered_status},
          {"receivedAt", FormatUtcTimestamp(seen.received_at)}};
}

}  // namespace

SimRecord::SimRecord(RecordLimits limits) : limits_(limits) {}

void SimRecord::CountArrival(const std::string& path) {
  std::lock_guard guard(lock_);
  ++request_counts_[path];
}

void SimRecord::AddRequest(RecordedRequest request) {
  // Measured before the cut, since the resize below loses the real length. With a bound of 4, the
  // body "abcdef" is kept as "abcd" with body_size 6 and body_truncated set; a body of exactly 4
  // bytes stays whole.
  request.body_size = request.body.size();
  if (request.body.size() > limits_.max_body_bytes) {
    request.body.resize(limits_.max_body_bytes);
    request.body_truncated = true;
  }
  std::lock_guard guard(lock_);
  // Counted ahead of the limit check, so failures are tallied even when no requests are kept.
  if (!request.taken) ++failure_counts_[request.path];
  // A limit of 0 keeps nothing; without this return the next line would call pop_front on an empty
  // deque, which is undefined.
  if (limits_.max_requests == 0) return;
  if (requests_.size() == limits_.max_requests) requests_.pop_front();
  requests_.push_back(std::move(request));
}

void SimRecord::TakeProducts(const std::vector<ReceivedProduct>& products, SimClock::time_point when) {
  std::lock_guard guard(lock_);
  for (const ReceivedProduct& product : products) {
    LatestProduct& latest = latest_[product.identificadorExternoProduto];
    // operator[] creates a missing product with times_received 0 and valor 0.0; the first test
    // keeps that default from being recorded as an earlier price. Only a change moves
    // previous_valor: prices 5.79, 5.79, 5.99, 5.99 leave it at 5.79 with times_received 4.
    if (latest.times_received > 0 && latest.product.valor != product.valor) {
      latest.previous_valor = latest.product.valor;
    }
    latest.product = product;
    latest.received_at = when;
    ++latest.times_received;
  }
}

void SimRecord::AddCredentials(SeenCredentials seen) {
  std::lock_guard guard(lock_);
  // This tally keeps rising after old credentials have dropped off the back of the list.
  if (seen.refused) ++refused_count_;
  if (credentials_.size() == kMaxSeenCredentials) credentials_.pop_back();
  credentials_.push_front(std::move(seen));
}

void SimRecord::Clear() {
  // Everything empties under one lock, so no reader sees old counts beside an already emptied
  // product map.
  std::lock_guard guard(lock_);
  credentials_.clear();
  refused_count_ = 0;
  latest_.clear();
  request_counts_.clear();
  failure_counts_.clear();
  requests_.clear();
}

std::map<std::string, LatestProduct> SimRecord::LatestProducts() const {
  std::lock_guard guard(lock_);
  return latest_;
}

std::optional<LatestProduct> SimRecord::Latest(const std::string& identificador) const {
  std::lock_guard guard(lock_);
  const auto found = latest_.find(identificador);
  if (found == latest_.end()) return std::nullopt;
  return found->second;
}

int SimRecord::RequestCount(const std::string& path) const {
  std::lock_guard guard(lock_);
  return CountOf(request_counts_, path);
}

int SimRecord::FailureCount(const std::string& path) const {
  std::lock_guard guard(lock_);
  return CountOf(failure_counts_, path);
}

std::vector<RecordedRequest> SimRecord::Requests() const {
  std::lock_guard guard(lock_);
  return {requests_.begin(), requests_.end()};
}

std::vector<SeenCredentials> SimRecord::Credentials() const {
  std::lock_guard guard(lock_);
  return {credentials_.begin(), credentials_.end()};
}

int SimRecord::RefusedCount() const {
  std::lock_guard guard(lock_);
  return refused_count_;
}

nlohmann::json SimRecord::StateJson() const {
  // Reads the members directly: the mutex is not recursive, so calling Credentials() or another
  // locking method from here would lock it twice. Products come out in identifier order because
  // latest_ is a map.
  std::lock_guard guard(lock_);
  nlohmann::json products = nlohmann::json::array();
  for (const auto& entry : latest_) products.push_back(ProductJson(entry.second));
  nlohmann::json credentials = nlohmann::json::array();
  for (const SeenCredentials& seen : credentials_) credentials.push_back(CredentialsJson(seen));
  return {{"products", products},
          {"requestCounts", request_counts_},
          {"failureCounts", failure_counts_},
          {"credentials", credentials},
          {"refusedCount", refused_count_},
          {"now", FormatUtcTimestamp(SimClock::now())}};
}

nlohmann::json SimRecord::RequestsJson() const {
  std::lock_guard guard(lock_);
  nlohmann::json requests = nlohmann::json::array();
  for (const RecordedRequest& request : requests_) requests.push_back(RequestJson(request));
  return requests;
}

std::string FormatUtcTimestamp(SimClock::time_point when) {
  using namespace std::chrono;
  // floor rounds toward the past where a plain cast rounds toward zero, so the time of day stays
  // non-negative before 1970: one millisecond before the epoch gives 1969-12-31T23:59:59.999Z.
  const auto day_start = floor<days>(when);
  const year_month_day date{day_start};
  const hh_mm_ss time{floor<milliseconds>(when - day_start)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return text;
}

}  // namespace vigilato
