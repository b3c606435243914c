// The price-service simulator over real loopback HTTP: the three service paths, what it records, the
// faults it injects and its control and state paths.
#include "abastix_simulator.h"

#include <algorithm>
#include <future>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "sim_replies.h"
#include "support/sim_faults_builder.h"

namespace vigilato {
namespace {

using nlohmann::json;

// The headers the station's client sends with every request.
httplib::Headers StationHeaders() {
  // Here utf-8 stands in Content-Encoding, where a compression such as gzip would normally be
  // named, and the simulator has to read the body all the same.
  return {{"Content-Encoding", "utf-8"},
          {"Connection", "keep-alive"},
          {"User-Agent", "Mozilla/3.0 (compatible;Indy Library)"},
          {"Cache-Control", "no-cache"}};
}

// Builds one product as JSON text. The barcode is also the external identifier, by which the
// simulator's record is looked up.
std::string ProductEntry(const std::string& barcode, const std::string& description, const std::string& price,
                         const std::string& modality = "OUTRO") {
  // The price comes as text and is parsed, so it goes out as a JSON number: "6.199" becomes 6.199
  // and "5" an integer. Text that is not JSON throws here, before a request is made.
  return json{{"descricaoProduto", description},
              {"ncm", "27101259"},
              {"tokenIntegracao", "TOKEN-1234"},
              {"codigoBarras", barcode},
              {"status", "ATIVO"},
              {"modalidadeProduto", modality},
              {"identificadorExternoProduto", barcode},
              {"codigoEmpresa", "77"},
              {"valor", json::parse(price)}}
      .dump();
}

// The entries are JSON texts already, so they are joined by hand rather than encoded again as
// strings. An empty vector gives "[]", which is a valid list for the service.
std::string ListOf(const std::vector<std::string>& entries) {
  std::string body = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) body += (i ? "," : "") + entries[i];
  return body + "]";
}

SimulatorOptions OnPort(int port) {
  SimulatorOptions options;
  options.port = port;
  return options;
}

// Starts a simulator per test and talks to it over loopback HTTP, while the tests also look
// straight into its record. Requests go through short-lived clients, so no connection carries over
// from one helper call to the next.
class SimulatorTest : public ::testing::Test {
 protected:
  // A derived fixture can pass other options. The port is known once Start returns, and the
  // clients made by NewClient depend on it.
  explicit SimulatorTest(SimulatorOptions options = {}) : simulator_(std::move(options)) {
    port_ = simulator_.Start();
  }

  // The read timeout of 30 seconds lies well above the 1.5 second delay that one test injects, so
  // a delayed answer still arrives.
  httplib::Client NewClient() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    return client;
  }

  // The result converts to false when the transfer itself fails, so callers test it before they
  // read a status.
  httplib::Result Post(const std::string& path, const std::string& body) {
    return NewClient().Post(path.c_str(), StationHeaders(), body, "application/json");
  }

  httplib::Result PostProducts(const std::vector<std::string>& entries) {
    return Post(kProductListPath, ListOf(entries));
  }

  // A fatal assertion cannot be used in a function that returns a value, so a failed transfer is
  // reported with EXPECT and ends in an empty JSON value. A body that is not JSON throws from
  // parse.
  json GetJson(const std::string& path) {
    httplib::Result result = NewClient().Get(path.c_str());
    EXPECT_TRUE(result) << path;
    if (!result) return {};
    EXPECT_EQ(result->status, 200) << path;
    return json::parse(result->body);
  }

  // Failures are counted apart from requests: a refused or faulted post raises both numbers.
  int ProductListFailures() const { return simulator_.Record().FailureCount(kProductListPath); }

  AbastixSimulator simulator_;
  int port_ = 0;
};

TEST_F(SimulatorTest, ProductListAnswersEveryProductTakenWithTheReplyMembers) {
  const std::string accented = "ÓLEO \"DIESEL\" S10";
  httplib::Result result = PostProducts(
      {ProductEntry("7891000100103", accented, "6.199", "DIESEL"), ProductEntry("42", "X", "5")});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  const json reply = json::parse(result->body);
  ASSERT_TRUE(reply.is_array());
  ASSERT_EQ(reply.size(), 2u);
  // The names are compared as a whole set, so a missing member fails the test as surely as an
  // extra one. The request has nine members and the answer six: token, company and modality are
  // not sent back.
  const std::set<std::string> members = {
      "identificadorExternoProduto", "descricaoProduto", "status", "ncm", "codigoBarras", "valor"};
  for (const json& entry : reply) {
    std::set<std::string> names;
    for (const auto& item : entry.items()) names.insert(item.key());
    EXPECT_EQ(names, members);
  }
  EXPECT_EQ(reply[0]["identificadorExternoProduto"], "7891000100103");
  EXPECT_EQ(reply[0]["descricaoProduto"], accented);
  EXPECT_EQ(reply[0]["status"], "ATIVO");
  EXPECT_EQ(reply[0]["ncm"], "27101259");
  EXPECT_EQ(reply[0]["codigoBarras"], "7891000100103");
  EXPECT_DOUBLE_EQ(reply[0]["valor"].get<double>(), 6.199);
  // This price was sent as the integer 5; reading it as a double accepts either number form.
  EXPECT_DOUBLE_EQ(reply[1]["valor"].get<double>(), 5.0);
}

TEST_F(SimulatorTest, ProductListThatIsNotAListIsRefusedAndNothingIsTaken) {
  // An empty body, an object, a cut list, plain text and an object with a price: five ways of not
  // being a list, hence the five failures expected below.
  for (const std::string body : {"", "{}", "[", "not json", "{\"valor\": 1}"}) {
    httplib::Result result = Post(kProductListPath, body);
    ASSERT_TRUE(result) << body;
    EXPECT_EQ(result->status, 400) << body;
  }
  EXPECT_TRUE(simulator_.Record().LatestProducts().empty());
  EXPECT_EQ(ProductListFailures(), 5);
}

TEST_F(SimulatorTest, KeepsTheLatestEntryOfEveryProduct) {
  // The two clock readings enclose the posts, so the receipt time can be checked without knowing
  // it exactly.
  const SimClock::time_point before = SimClock::now();
  ASSERT_TRUE(PostProducts({ProductEntry("100", "GASOLINA COMUM", "5.49", "GASOLINA")}));
  // The same product twice in one list: the later entry is the one kept.
  ASSERT_TRUE(PostProducts({ProductEntry("100", "GASOLINA COMUM", "5.59", "GASOLINA"),
                            ProductEntry("200", "ETANOL", "3.999", "ETANOL"),
                            ProductEntry("100", "GASOLINA COMUM", "5.69", "GASOLINA")}));
  const SimClock::time_point after = SimClock::now();

  const auto latest = simulator_.Record().LatestProducts();
  ASSERT_EQ(latest.size(), 2u);
  const LatestProduct& gasoline = latest.at("100");
  EXPECT_DOUBLE_EQ(gasoline.product.valor, 5.69);
  ASSERT_TRUE(gasoline.previous_valor.has_value());
  EXPECT_DOUBLE_EQ(*gasoline.previous_valor, 5.59);
  EXPECT_EQ(gasoline.times_received, 3);
  EXPECT_EQ(gasoline.product.modalidadeProduto, "GASOLINA");
  EXPECT_EQ(gasoline.product.tokenIntegracao, "TOKEN-1234");
  EXPECT_EQ(gasoline.product.codigoEmpresa, "77");
  EXPECT_GE(gasoline.received_at, before);
  EXPECT_LE(gasoline.received_at, after);
  const LatestProduct& ethanol = latest.at("200");
  EXPECT_DOUBLE_EQ(ethanol.product.valor, 3.999);
  // A product received once has no previous price, which is told apart from a previous price of
  // zero.
  EXPECT_FALSE(ethanol.previous_valor.has_value());
  EXPECT_EQ(ethanol.times_received, 1);
}

TEST_F(SimulatorTest, CountsRequestsPerPath) {
  ASSERT_TRUE(PostProducts({ProductEntry("1", "A", "1")}));
  // An empty list is a request like the others: it is counted and is not a failure.
  ASSERT_TRUE(PostProducts({}));
  ASSERT_TRUE(Post(kValidationCodeListPath, "[]"));
  ASSERT_TRUE(Post(kPostSalePath, R"({ "tokenIntegracao": "T", "chaveAutenticacao": "K"})"));
  // The unknown path still gets an HTTP answer, but it must leave no trace in the request counts.
  httplib::Result unknown = Post("/api/v1/outra", "[]");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);

  const SimRecord& record = simulator_.Record();
  EXPECT_EQ(record.RequestCount(kProductListPath), 2);
  EXPECT_EQ(record.RequestCount(kValidationCodeListPath), 1);
  EXPECT_EQ(record.RequestCount(kPostSalePath), 1);
  EXPECT_EQ(record.RequestCount("/api/v1/outra"), 0);
  // Neither the empty product list nor the 404 on the other path may count as a product list
  // failure.
  EXPECT_EQ(ProductListFailures(), 0);
}

TEST_F(SimulatorTest, ValidationCodeListAnswersOneReplyPerCode) {
  // Written the way the station's client pieces the entries together.
  const std::string body =
      R"([{"codigoColaborador": 12, "nomeColaborador": "Ana","senhaColaborador": "s", "codigoValidacao": "V1",)"
      R"("valorVenda": 5.49, "quantidade": 10,"codigoEmpresa": "77", "tokenIntegracao": "T",)"
      R"("identificadorExternoProduto": "100"},)"
      R"({"codigoColaborador": 13, "nomeColaborador": "Bia","senhaColaborador": "s", "codigoValidacao": "V2",)"
      R"("valorVenda": 3.5, "quantidade": 2,"codigoEmpresa": "77", "tokenIntegracao": "T",)"
      R"("identificadorExternoProduto": "200"}])";
  httplib::Result result = Post(kValidationCodeListPath, body);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  const json reply = json::parse(result->body);
  ASSERT_TRUE(reply.is_array());
  ASSERT_EQ(reply.size(), 2u);
  EXPECT_EQ(reply[0]["codigoValidacao"], "V1");
  EXPECT_EQ(reply[0]["identificadorExternoProduto"], "100");
  // The first code works out as 5.49 - 0.10 = 5.39 per unit. For a quantity of 10 the discount is
  // 10 x 0.10 = 1.00 and the total 10 x 5.39 = 53.90.
  EXPECT_DOUBLE_EQ(reply[0]["valorPorUnidade"].get<double>(), 5.49);
  EXPECT_DOUBLE_EQ(reply[0]["valorPorUnidadeDesconto"].get<double>(), 5.39);
  EXPECT_DOUBLE_EQ(reply[0]["valorDescontoTotal"].get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(reply[0]["valorVendaTotal"].get<double>(), 53.9);
  EXPECT_DOUBLE_EQ(reply[0]["quantidade"].get<double>(), 10.0);
  EXPECT_EQ(reply[1]["codigoValidacao"], "V2");
  for (const json& entry : reply) {
    EXPECT_FALSE(entry["nomeCliente"].get<std::string>().empty());
  }
  // A post-sale request names its sale by this key, so two codes in one list must not share one.
  EXPECT_NE(reply[0]["chaveAutenticacao"], reply[1]["chaveAutenticacao"]);
  EXPECT_FALSE(reply[0]["chaveAutenticacao"].get<std::string>().empty());
}

// The key was not handed out by this simulator beforehand, so the test also shows that a post-sale
// is confirmed without an earlier validation. The answer repeats the key.
TEST_F(SimulatorTest, PostSaleIsConfirmedWithStatus200) {
  httplib::Result result =
      Post(kPostSalePath, R"({ "tokenIntegracao": "T", "chaveAutenticacao": "SIM-1-V1"})");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(json::parse(result->body)["chaveAutenticacao"], "SIM-1-V1");
}

TEST_F(SimulatorTest, RecordsEveryRequestWithItsHeadersAndRawBody) {
  const std::string body = ListOf({ProductEntry("100", "PÃO DE QUEIJO", "7.5")});
  ASSERT_TRUE(Post(kProductListPath, body));
  // An object instead of a list is refused, but the record must keep it too, with its status and
  // marked as not taken.
  ASSERT_TRUE(Post(kProductListPath, "{}"));

  const std::vector<RecordedRequest> requests = simulator_.Record().Requests();
  ASSERT_EQ(requests.size(), 2u);
  const RecordedRequest& first = requests[0];
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.path, kProductListPath);
  // Compared as raw text, so a change in the accented letters, the spacing or the member order
  // would show.
  EXPECT_EQ(first.body, body);
  EXPECT_EQ(first.body_size, body.size());
  EXPECT_FALSE(first.body_truncated);
  EXPECT_EQ(first.answered_status, 200);
  EXPECT_TRUE(first.taken);
  EXPECT_EQ(first.fault, "none");
  // Looks the name up with exact case and gives a visible marker when it is absent, so a failed
  // comparison says why.
  auto header = [&](const std::string& name) {
    for (const auto& [key, value] : first.headers) {
      if (key == name) return value;
    }
    return std::string("(missing)");
  };
  EXPECT_EQ(header("Content-Type"), "application/json");
  EXPECT_EQ(header("Content-Encoding"), "utf-8");
  EXPECT_EQ(header("User-Agent"), "Mozilla/3.0 (compatible;Indy Library)");
  EXPECT_EQ(header("Cache-Control"), "no-cache");
  EXPECT_EQ(requests[1].answered_status, 400);
  EXPECT_FALSE(requests[1].taken);

  const json over_http = GetJson("/sim/requests");
  // Still two: the GET that fetches the list does not appear in it.
  ASSERT_EQ(over_http.size(), 2u);
  EXPECT_EQ(over_http[0]["body"], body);
  EXPECT_EQ(over_http[0]["answeredStatus"], 200);
}

class BoundedSimulatorTest : public SimulatorTest {
 protected:
  // The limits are three kept requests and ten bytes of each body, small enough for five short
  // posts to exceed both.
  BoundedSimulatorTest() : SimulatorTest(SimulatorOptions{0, {}, RecordLimits{3, 10}, {}}) {}
};

TEST_F(BoundedSimulatorTest, KeepsOnlyTheLatestRequestsWithTheirBodiesCut) {
  // Products 0 to 4 are posted one per request, so the three requests kept are those for 2, 3 and
  // 4.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(PostProducts({ProductEntry(std::to_string(i), "ITEM", "1")}));
  const std::vector<RecordedRequest> requests = simulator_.Record().Requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string last_body = ListOf({ProductEntry("4", "ITEM", "1")});
  EXPECT_EQ(requests.back().body, last_body.substr(0, 10));
  // The size is that of the body as received, not of the ten bytes kept, so a reader can tell how
  // much was cut.
  EXPECT_EQ(requests.back().body_size, last_body.size());
  EXPECT_TRUE(requests.back().body_truncated);
  // The bound applies to what is kept for inspection, not to what the service takes.
  EXPECT_EQ(simulator_.Record().LatestProducts().size(), 5u);
  EXPECT_EQ(simulator_.Record().RequestCount(kProductListPath), 5);
}

// Each fault, as the client sees it, and the service takes nothing unless the answer is its success.
struct FaultCase {
  // Becomes part of the test's name, so it must be unique in the list and made of letters, digits
  // or underscores.
  const char* name;
  SimFaults faults;
  int status;         // 0: the transfer itself fails
  bool body_is_list;  // the answer parses as a JSON list
  // Whether the product is stored. It also settles the expected failure count: 0 when taken, 1
  // when not.
  bool taken;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

class FaultTest : public SimulatorTest, public ::testing::WithParamInterface<FaultCase> {};

// Sends one product under one fault and checks both ends: what the client gets and what the
// simulator stored. With a single request, the counts can be stated exactly.
TEST_P(FaultTest, AnswersAsTheFaultSaysAndTakesOnlyOnSuccess) {
  const FaultCase& fault = GetParam();
  simulator_.SetFaults(fault.faults);
  httplib::Result result = PostProducts({ProductEntry("100", "GASOLINA COMUM", "5.49")});
  if (fault.status == 0) {
    // A failed transfer holds no response, so the message reads the status only when there is one.
    EXPECT_FALSE(result) << "status " << (result ? result->status : 0);
  } else {
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, fault.status);
    // With exceptions off, text that does not parse gives a discarded value, for which is_array()
    // is false. The broken body and the empty body of a 204 thus reach the comparison instead of
    // ending the test.
    const json body = json::parse(result->body, nullptr, false);
    EXPECT_EQ(body.is_array(), fault.body_is_list) << result->body.substr(0, 200);
  }
  EXPECT_EQ(simulator_.Record().Latest("100").has_value(), fault.taken);
  EXPECT_EQ(ProductListFailures(), fault.taken ? 0 : 1);
  // The request counts even when its answer was a fault or was cut off.
  EXPECT_EQ(simulator_.Record().RequestCount(kProductListPath), 1);
}

// Shorthand for a fixed status; the location stays empty except for redirects.
SimFaults Status(int status, std::string location = {}) {
  SimFaults faults;
  faults.fixed_status = status;
  faults.location = std::move(location);
  return faults;
}

// The 200 cases show that the status alone does not decide: a broken or object body leaves the
// product untaken, while a large but correct list takes it.
INSTANTIATE_TEST_SUITE_P(
    EveryFault, FaultTest,
    ::testing::Values(
        FaultCase{"none", {}, 200, true, true}, FaultCase{"status500", Status(500), 500, false, false},
        FaultCase{"status429", Status(429), 429, false, false},
        FaultCase{"status201", Status(201), 201, false, false},
        FaultCase{"status204", Status(204), 204, false, false},
        FaultCase{"redirect", Status(301, "http://127.0.0.1:1/outro"), 301, false, false},
        FaultCase{"shareOfOne", FaultsWith([](SimFaults& f) {
                    // A share of 1.0 makes the request fail whatever the seed picks, so the case
                    // has a certain result. Its status is set to 503 to tell it from the default
                    // 500.
                    f.failure_share = 1.0;
                    f.failure_status = 503;
                  }),
                  503, false, false},
        FaultCase{"brokenBody", FaultsWith([](SimFaults& f) { f.broken_body = true; }), 200, false, false},
        FaultCase{"objectBody", FaultsWith([](SimFaults& f) { f.object_body = true; }), 200, false, false},
        FaultCase{"largeBody", FaultsWith([](SimFaults& f) { f.large_body_bytes = 3 << 20; }), 200, true,
                  true},
        FaultCase{"cutBody", FaultsWith([](SimFaults& f) { f.cut_body = true; }), 0, false, false},
        FaultCase{"statusBeatsBrokenBody", FaultsWith([](SimFaults& f) {
                    // With two faults set at once, the fixed status has to win: the answer is 502,
                    // not a 200 with a broken body.
                    f.fixed_status = 502;
                    f.broken_body = true;
                  }),
                  502, false, false}),
    [](const ::testing::TestParamInfo<FaultCase>& test) { return std::string(test.param.name); });

// The client from httplib does not follow redirects unless told to, so the 302 itself arrives here
// and its Location can be read. Nothing needs to listen at that address.
TEST_F(SimulatorTest, RedirectCarriesItsLocationAndIsNotFollowedByTheServer) {
  simulator_.SetFaults(Status(302, "http://127.0.0.1:9/elsewhere"));
  httplib::Result result = PostProducts({ProductEntry("1", "A", "1")});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 302);
  EXPECT_EQ(result->get_header_value("Location"), "http://127.0.0.1:9/elsewhere");
}

TEST_F(SimulatorTest, LargeBodyIsStillTheListOfProductsTaken) {
  simulator_.SetFaults(FaultsWith([](SimFaults& f) { f.large_body_bytes = 100000; }));
  httplib::Result result = PostProducts({ProductEntry("1", "A", "1.5"), ProductEntry("2", "B", "2")});
  ASSERT_TRUE(result);
  // The answer must reach the size asked for without gaining entries: it still parses as a list of
  // two, in the order sent.
  EXPECT_GE(result->body.size(), 100000u);
  const json reply = json::parse(result->body);
  ASSERT_EQ(reply.size(), 2u);
  EXPECT_EQ(reply[0]["identificadorExternoProduto"], "1");
  EXPECT_DOUBLE_EQ(reply[1]["valor"].get<double>(), 2.0);
}

// The picks of a failing share depend only on the seed and the order of the requests.
std::vector<int> StatusesWithShare(double share, std::uint64_t seed, int requests) {
  // A simulator of its own for each run starts the picks from the first request again, which is
  // what makes two runs with the same seed comparable.
  AbastixSimulator simulator(SimulatorOptions{0,
                                              FaultsWith([&](SimFaults& f) {
                                                f.failure_share = share;
                                                f.seed = seed;
                                              }),
                                              {},
                                              {}});
  // The requests go out one after another through a single client, so their order is fixed.
  httplib::Client client("127.0.0.1", simulator.Start());
  std::vector<int> statuses;
  for (int i = 0; i < requests; ++i) {
    httplib::Result result = client.Post(
        kProductListPath, ListOf({ProductEntry(std::to_string(i), "A", "1")}), "application/json");
    // A failed transfer becomes -1, which is neither 200 nor 500, so the caller's sum of the two
    // would fall short and expose it.
    statuses.push_back(result ? result->status : -1);
  }
  // The requests carry different barcodes, so each 200 must have added exactly one product and
  // each failure none.
  EXPECT_EQ(simulator.Record().LatestProducts().size(),
            static_cast<std::size_t>(std::count(statuses.begin(), statuses.end(), 200)));
  return statuses;
}

TEST(SimulatorShareTest, FailingShareWithAFixedSeedRepeatsItsPicks) {
  const std::vector<int> first = StatusesWithShare(0.5, 42, 40);
  EXPECT_EQ(StatusesWithShare(0.5, 42, 40), first);
  // No failure status is set for the share, so the default of 500 is the one to count.
  const auto failures = std::count(first.begin(), first.end(), 500);
  EXPECT_EQ(failures + std::count(first.begin(), first.end(), 200), 40);
  // Half of 40 is 20. The bounds of 5 and 35 are wide on purpose: they rule out a share that fails
  // nearly nothing or nearly everything without depending on the exact picks.
  EXPECT_GT(failures, 5);
  EXPECT_LT(failures, 35);
  // Another seed must change the sequence; otherwise the equality above would hold even if the
  // seed were ignored.
  EXPECT_NE(StatusesWithShare(0.5, 43, 40), first);
  const std::vector<int> none = StatusesWithShare(0.0, 42, 10);
  EXPECT_EQ(std::count(none.begin(), none.end(), 200), 10);
}

TEST_F(SimulatorTest, DelayHoldsTheAnswerBeyondAShortClientTimeout) {
  simulator_.SetFaults(FaultsWith([](SimFaults& f) { f.delay_ms = 1500; }));
  httplib::Client impatient("127.0.0.1", port_);
  // The second argument is in microseconds: 200000 is 0.2 seconds, well short of the 1.5 second
  // delay.
  impatient.set_read_timeout(0, 200000);
  httplib::Result timed_out =
      impatient.Post(kProductListPath, ListOf({ProductEntry("1", "A", "1")}), "application/json");
  EXPECT_FALSE(timed_out);

  // A patient client gets the normal answer after the delay.
  httplib::Result answered = PostProducts({ProductEntry("2", "B", "2")});
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200);
  EXPECT_TRUE(simulator_.Record().Latest("2").has_value());
}

// Shows that Stop wakes a request held by a delay instead of waiting it out. The request and the
// stop run on threads of their own, which leaves the test free to limit how long it waits.
TEST(SimulatorStopTest, StopEndsAWaitingDelay) {
  AbastixSimulator simulator(
      SimulatorOptions{0, FaultsWith([](SimFaults& f) { f.delay_ms = 3'600'000; }), {}, {}});
  const int port = simulator.Start();
  auto request = std::async(std::launch::async, [port] {
    httplib::Client client("127.0.0.1", port);
    // 3600 seconds matches the delay, so the client giving up early cannot be what ends the wait.
    client.set_read_timeout(3600, 0);
    return client.Post(kProductListPath, "[]", "application/json");
  });
  // Wait until the request is inside its delay.
  while (simulator.Record().RequestCount(kProductListPath) == 0) std::this_thread::yield();
  auto stopping = std::async(std::launch::async, [&simulator] { simulator.Stop(); });
  // Generous: a stop that waited for the hour-long delay would never get here.
  ASSERT_EQ(stopping.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  httplib::Result result = request.get();
  // The client may see the connection closed or a 503, depending on how far the shutdown has got;
  // a normal 200 would mean the delay was skipped.
  EXPECT_TRUE(!result || result->status == 503);
}

TEST_F(SimulatorTest, ControlPathSwitchesFaultsOnAndOff) {
  httplib::Client control = NewClient();
  httplib::Result set =
      control.Post("/sim/faults", R"({"fixedStatus": 503, "delayMs": 1})", "application/json");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, 200);
  // The whole struct is compared, so the members that the JSON leaves out must hold their
  // defaults.
  EXPECT_EQ(simulator_.Faults(), (FaultsWith([](SimFaults& f) {
              f.fixed_status = 503;
              f.delay_ms = 1;
            })));
  EXPECT_EQ(GetJson("/sim/faults")["fixedStatus"], 503);
  httplib::Result failed = PostProducts({ProductEntry("1", "A", "1")});
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 503);

  // In order: text that is not JSON, a status of the wrong type, a status out of range, a share
  // above 1, a member name that is not accepted, and a list in place of an object. Each must be
  // refused with an error text.
  for (const std::string bad : {"not json", R"({"fixedStatus": "500"})", R"({"fixedStatus": 99})",
                                R"({"failureShare": 1.5})", R"({"cutbody": true})", "[]"}) {
    httplib::Result refused = control.Post("/sim/faults", bad, "application/json");
    ASSERT_TRUE(refused) << bad;
    EXPECT_EQ(refused->status, 400) << bad;
    EXPECT_TRUE(json::parse(refused->body).contains("error")) << bad;
  }
  EXPECT_EQ(simulator_.Faults().fixed_status, 503);  // a refused change leaves the faults as they were

  // The posted object replaces the settings rather than merging with them, so an empty one clears
  // the 503 and the delay together.
  httplib::Result cleared = control.Post("/sim/faults", "{}", "application/json");
  ASSERT_TRUE(cleared);
  EXPECT_EQ(simulator_.Faults(), SimFaults{});
  httplib::Result ok = PostProducts({ProductEntry("1", "A", "1")});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

// Faults apply to the service paths alone. If they also hit the page and the /sim paths, a fault
// could not be inspected or switched off over HTTP.
TEST_F(SimulatorTest, FaultsLeaveTheSimulatorsOwnPathsAlone) {
  simulator_.SetFaults(FaultsWith([](SimFaults& f) {
    f.fixed_status = 500;
    f.broken_body = true;
  }));
  EXPECT_TRUE(GetJson("/sim/state").is_object());
  httplib::Result page = NewClient().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
}

TEST_F(SimulatorTest, StateShowsTheLatestProductsAndCountsAndResetForgetsThem) {
  ASSERT_TRUE(PostProducts({ProductEntry("100", "GASOLINA COMUM", "5.49", "GASOLINA")}));
  ASSERT_TRUE(PostProducts({ProductEntry("100", "GASOLINA COMUM", "5.59", "GASOLINA")}));
  simulator_.SetFaults(Status(500));
  // This price meets the 500 fault, so 9.99 must not show up below: the state keeps 5.59 with 5.49
  // before it and two receipts, while the counts show three requests and one failure.
  ASSERT_TRUE(PostProducts({ProductEntry("100", "GASOLINA COMUM", "9.99", "GASOLINA")}));

  const json state = GetJson("/sim/state");
  ASSERT_EQ(state["products"].size(), 1u);
  const json& product = state["products"][0];
  EXPECT_EQ(product["identificadorExternoProduto"], "100");
  EXPECT_EQ(product["descricaoProduto"], "GASOLINA COMUM");
  EXPECT_EQ(product["modalidadeProduto"], "GASOLINA");
  EXPECT_EQ(product["codigoBarras"], "100");
  EXPECT_DOUBLE_EQ(product["valor"].get<double>(), 5.59);
  EXPECT_DOUBLE_EQ(product["previousValor"].get<double>(), 5.49);
  EXPECT_EQ(product["timesReceived"], 2);
  EXPECT_TRUE(product["receivedAt"].is_string());
  EXPECT_EQ(state["requestCounts"][kProductListPath], 3);
  EXPECT_EQ(state["failureCounts"][kProductListPath], 1);
  EXPECT_EQ(state["faults"]["fixedStatus"], 500);

  // The 500 is still set at this point, and the reset gets through because it is one of the
  // simulator's own paths.
  httplib::Result reset = NewClient().Post("/sim/reset", "", "application/json");
  ASSERT_TRUE(reset);
  const json cleared = GetJson("/sim/state");
  EXPECT_TRUE(cleared["products"].empty());
  // Empty although /sim/reset and /sim/state were just called, so those paths are not counted as
  // service requests.
  EXPECT_TRUE(cleared["requestCounts"].empty());
  EXPECT_TRUE(simulator_.Record().Requests().empty());
}

TEST_F(SimulatorTest, PageIsServedAsHtmlThatReadsTheState) {
  httplib::Result page = NewClient().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // Looks for the state path and a table in the HTML text; the page's script is not run here.
  EXPECT_NE(page->body.find("/sim/state"), std::string::npos);
  EXPECT_NE(page->body.find("<table"), std::string::npos);
}

TEST_F(SimulatorTest, CompressesTheAnswerWhenTheClientAsksForIt) {
  httplib::Client client = NewClient();
  // Left on, httplib would unpack the body itself, and the size check below would measure the
  // unpacked text.
  client.set_decompress(false);
  httplib::Headers headers = StationHeaders();
  headers.emplace("Accept-Encoding", "gzip, deflate");
  // A description of 2000 equal letters compresses very well, so the answer, which repeats it,
  // must come in at under half the request's size.
  const std::string body = ListOf({ProductEntry("100", std::string(2000, 'A'), "5.49")});
  httplib::Result result = client.Post(kProductListPath, headers, body, "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->get_header_value("Content-Encoding"), "gzip");
  EXPECT_LT(result->body.size(), body.size() / 2);
}

// The first simulator stays alive on its port while the second asks for the same one, so the
// second Start has to throw rather than return a port it does not hold.
TEST(SimulatorStartTest, PortInUseIsReported) {
  AbastixSimulator first;
  const int port = first.Start();
  AbastixSimulator second(OnPort(port));
  EXPECT_THROW(second.Start(), std::runtime_error);
  EXPECT_THROW(first.Start(), std::runtime_error);  // already started
}

TEST(SimulatorStartTest, GivenPortIsUsed) {
  int free_port = 0;
  {
    // The inner block destroys the probe before its port number is used again, since two
    // simulators cannot hold one port at the same time.
    AbastixSimulator probe;
    free_port = probe.Start();
  }
  AbastixSimulator simulator(OnPort(free_port));
  EXPECT_EQ(simulator.Start(), free_port);
  // The address has no slash at the end, so a service path that begins with one can be appended as
  // it is.
  EXPECT_EQ(simulator.BaseUrl(), "http://127.0.0.1:" + std::to_string(free_port));
}

}  // namespace
}  // namespace vigilato
