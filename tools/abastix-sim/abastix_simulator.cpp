#include "abastix_simulator.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "publish/token_mask.h"
#include "sim_page.h"
#include "sim_replies.h"

namespace vigilato {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
// Without a charset parameter (JSON is UTF-8 anyway), so that the server compresses an answer when the
// client asks for it, as the real service may.
constexpr const char* kJsonType = "application/json";
constexpr std::size_t kMaxRequestBody = 64u << 20;

std::string DumpJson(const nlohmann::ordered_json& json) {
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string DumpJson(const nlohmann::json& json) {
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const char* FaultName(FaultKind kind) {
  switch (kind) {
    case FaultKind::kNone:
      return "none";
    case FaultKind::kStatus:
      return "status";
    case FaultKind::kBrokenBody:
      return "brokenBody";
    case FaultKind::kObjectBody:
      return "objectBody";
    case FaultKind::kLargeBody:
      return "largeBody";
    case FaultKind::kCutBody:
      return "cutBody";
  }
  return "none";
}

// A body that grows the normal answer by `bytes` and stays valid JSON: the first entry of a list gets a
// filler member; a list without entries or an object is followed by blanks.
std::string LargeBody(nlohmann::ordered_json body, std::size_t bytes) {
  if (body.is_array() && !body.empty() && body.front().is_object()) {
    body.front()["observacao"] = std::string(bytes, 'x');
    return DumpJson(body);
  }
  return DumpJson(body) + std::string(bytes, ' ');
}

nlohmann::ordered_json StatusBody(int status) {
  return {{"status", status}, {"mensagem", "Falha simulada pelo abastix-sim."}};
}

// cpp-httplib's default lets a second server bind a port that is already listening (SO_REUSEPORT), and
// the two would then share its requests. A port in use must be reported instead.
void ExclusivePortOptions(socket_t sock) {
  int yes = 1;
#ifdef _WIN32
  setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof(yes));
#else
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
#endif
}

bool StatusHasNoBody(int status) { return status == 204 || status == 205 || status == 304; }

void SendJson(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, kJsonType);
}

void SendToolJson(httplib::Response& res, int status, const nlohmann::json& json) {
  res.set_header("Cache-Control", "no-store");
  SendJson(res, status, DumpJson(json));
}

}  // namespace

class AbastixSimulator::Server {
 public:
  using Answer = std::function<ServiceReply(const std::string& body)>;

  Server(SimRecord& record, FaultPlan& faults, ExpectedCredentials expected)
      : record_(record), faults_(faults), expected_(std::move(expected)) {
    http_.set_payload_max_length(kMaxRequestBody);
    // Short, so that stopping does not wait long on a connection kept open by a client.
    http_.set_keep_alive_timeout(1);
    http_.set_socket_options(ExclusivePortOptions);
    Route(kProductListPath, [](const std::string& body) { return AnswerProductList(body); });
    Route(kValidationCodeListPath, [this](const std::string& body) {
      std::lock_guard guard(key_lock_);
      return AnswerValidationCodeList(body, key_sequence_);
    });
    Route(kPostSalePath, [](const std::string& body) { return AnswerPostSale(body); });
    RouteToolPaths();
  }

  int Bind(int port) {
    const int bound =
        port == 0 ? http_.bind_to_any_port(kLoopback) : (http_.bind_to_port(kLoopback, port) ? port : -1);
    if (bound <= 0) {
      throw std::runtime_error("abastix-sim: cannot listen on " + std::string(kLoopback) + ":" +
                               std::to_string(port));
    }
    return bound;
  }

  void Run() {
    thread_ = std::thread([this] {
      http_.listen_after_bind();
      loop_ended_ = true;
    });
    // stop() only takes effect once the server loop runs, so Stop() must not come before it.
    while (!http_.is_running() && !loop_ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void Stop() {
    {
      std::lock_guard guard(stop_lock_);
      stopping_ = true;
    }
    stop_signal_.notify_all();
    http_.stop();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Route(const std::string& path, Answer answer) {
    // A blank body comes as a GET from the station's client, so both methods reach the service.
    auto handler = [this, answer](const httplib::Request& req, httplib::Response& res) {
      Serve(req, res, answer);
    };
    http_.Post(path, handler);
    http_.Get(path, handler);
  }

  void RouteToolPaths() {
    http_.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-store");
      res.set_content(std::string(StatusPageHtml()), "text/html; charset=utf-8");
    });
    http_.Get("/sim/state", [this](const httplib::Request&, httplib::Response& res) {
      nlohmann::json state = record_.StateJson();
      state["faults"] = SimFaultsToJson(faults_.Current());
      state["expected"] = ExpectedCredentialsJson(expected_);
      SendToolJson(res, 200, state);
    });
    http_.Get("/sim/requests", [this](const httplib::Request&, httplib::Response& res) {
      SendToolJson(res, 200, record_.RequestsJson());
    });
    http_.Get("/sim/faults", [this](const httplib::Request&, httplib::Response& res) {
      SendToolJson(res, 200, SimFaultsToJson(faults_.Current()));
    });
    http_.Post("/sim/faults", [this](const httplib::Request& req, httplib::Response& res) {
      try {
        faults_.Replace(SimFaultsFromJson(nlohmann::json::parse(req.body)));
        SendToolJson(res, 200, SimFaultsToJson(faults_.Current()));
      } catch (const std::exception& error) {
        SendToolJson(res, 400, {{"error", error.what()}});
      }
    });
    http_.Post("/sim/reset", [this](const httplib::Request&, httplib::Response& res) {
      record_.Clear();
      SendToolJson(res, 200, {{"reset", true}});
    });
  }

  // Waits the delay of a fault; false when the simulator is stopping meanwhile.
  bool Delay(int delay_ms) {
    std::unique_lock guard(stop_lock_);
    return !stop_signal_.wait_for(guard, std::chrono::milliseconds(delay_ms), [this] { return stopping_; });
  }

  void Serve(const httplib::Request& req, httplib::Response& res, const Answer& answer) {
    const SimClock::time_point arrived = SimClock::now();
    record_.CountArrival(req.path);
    const FaultDecision fault = faults_.Decide();
    if (fault.delay_ms > 0 && !Delay(fault.delay_ms)) {
      res.status = 503;
      return;
    }
    ServiceReply reply = answer(req.body);
    const bool is_product_list = req.path == kProductListPath && reply.status == 200;
    const CredentialCheck check =
        is_product_list ? CheckCredentials(expected_, reply.products) : CredentialCheck{};
    // The service refuses wrong credentials before anything else can go wrong with the answer.
    const FaultDecision applied = check.Refused() ? FaultDecision{} : fault;
    if (check.Refused()) {
      SendJson(res, check.refusal_status, DumpJson(check.refusal_body));
    }
    const bool taken = !check.Refused() && Respond(reply, applied, res);
    if (taken) record_.TakeProducts(reply.products, arrived);
    if (is_product_list) RecordCredentials(check, res.status, arrived);

    RecordedRequest recorded;
    recorded.method = req.method;
    recorded.path = req.path;
    recorded.headers.assign(req.headers.begin(), req.headers.end());
    recorded.body = req.body;
    recorded.answered_status = res.status;
    recorded.fault = FaultName(applied.kind);
    recorded.taken = taken;
    recorded.received_at = arrived;
    record_.AddRequest(std::move(recorded));
  }

  void RecordCredentials(const CredentialCheck& check, int answered_status, SimClock::time_point arrived) {
    SeenCredentials seen;
    seen.masked_token = check.token.empty() ? std::string() : MaskedToken(check.token);
    seen.codigo_empresa = check.company;
    seen.token_matched = check.token_matched;
    seen.company_matched = check.company_matched;
    seen.refused = check.Refused();
    seen.answered_status = answered_status;
    seen.received_at = arrived;
    record_.AddCredentials(std::move(seen));
  }

  // Writes the answer that the fault makes of the normal reply; true when the service took the request,
  // that is when it answered its normal success.
  static bool Respond(const ServiceReply& reply, const FaultDecision& fault, httplib::Response& res) {
    const bool succeeded = reply.status == 200;
    switch (fault.kind) {
      case FaultKind::kNone:
        SendJson(res, reply.status, DumpJson(reply.body));
        return succeeded;
      case FaultKind::kLargeBody:
        SendJson(res, reply.status,
                 succeeded ? LargeBody(reply.body, fault.large_body_bytes) : DumpJson(reply.body));
        return succeeded;
      case FaultKind::kStatus:
        if (!fault.location.empty()) res.set_header("Location", fault.location);
        res.status = fault.status;
        if (!StatusHasNoBody(fault.status)) res.set_content(DumpJson(StatusBody(fault.status)), kJsonType);
        return false;
      case FaultKind::kBrokenBody:
        res.status = 200;
        res.set_content("<html><body>Servi\xC3\xA7o temporariamente indispon\xC3\xADvel</body></html>",
                        "text/html; charset=utf-8");
        return false;
      case FaultKind::kObjectBody:
        SendJson(res, 200, DumpJson(nlohmann::ordered_json{{"dados", reply.body}}));
        return false;
      case FaultKind::kCutBody:
        SendCutBody(res, DumpJson(reply.body));
        return false;
    }
    return false;
  }

  // Announces the whole body, sends its first half and then gives up, so the connection closes with the
  // body incomplete.
  static void SendCutBody(httplib::Response& res, std::string body) {
    res.status = 200;
    const std::size_t length = body.size();
    res.set_content_provider(
        length, kJsonType,
        [body = std::move(body)](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset > 0) return false;
          sink.write(body.data(), body.size() / 2);
          return true;
        });
  }

  SimRecord& record_;
  FaultPlan& faults_;
  const ExpectedCredentials expected_;
  httplib::Server http_;
  std::thread thread_;
  std::atomic<bool> loop_ended_{false};
  std::mutex stop_lock_;
  std::condition_variable stop_signal_;
  bool stopping_ = false;
  std::mutex key_lock_;
  std::uint64_t key_sequence_ = 0;
};

AbastixSimulator::AbastixSimulator(SimulatorOptions options)
    : options_(std::move(options)), record_(options_.limits), faults_(options_.faults) {}

AbastixSimulator::~AbastixSimulator() { Stop(); }

int AbastixSimulator::Start() {
  if (server_) throw std::runtime_error("abastix-sim: already started");
  auto server = std::make_unique<Server>(record_, faults_, options_.expected);
  port_ = server->Bind(options_.port);
  server->Run();
  server_ = std::move(server);
  return port_;
}

void AbastixSimulator::Stop() {
  if (server_) server_->Stop();
}

std::string AbastixSimulator::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void AbastixSimulator::SetFaults(const SimFaults& faults) { faults_.Replace(faults); }

SimFaults AbastixSimulator::Faults() const { return faults_.Current(); }

void AbastixSimulator::Reset() { record_.Clear(); }

}  // namespace vigilato
