/*
 * Runs the service client against an HTTP server inside the test process and checks each exchange
 * from both ends. A test sets the server's reply, fills a request list, calls one of the send
 * methods, and then compares what the server received, what the client keeps in LastResquest,
 * LastResponse and its reply lists, and what was written to the client log. The reply has to be
 * set before the send; without one the server answers 200 with an empty JSON array. The log grows
 * with each send of a test, so expected line numbers depend on how many sends came before.
 */
#include "publish/abastix_client.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/text.h"
#include "log/daily_log.h"
#include "platform/cp1252.h"
#include "platform/process_memory.h"
#include "publish/abastix_error.h"
#include "publish/token_mask.h"
#include "support/loopback_http_server.h"
#include "support/temp_folder.h"
#include "vigilato/build_config.h"

namespace vigilato {
namespace {

using testing::CannedReply;
using ::testing::HasSubstr;
using testing::LoopbackHttpServer;
using ::testing::Not;
using testing::ReceivedRequest;

constexpr const char* kToken = "tok-5f3a-1b2c-9876";
// The mask keeps the last four characters behind four asterisks, so the 18 characters of kToken
// shrink to 8 and the length is not told either.
constexpr const char* kMaskedToken = "****9876";
// Far beyond a time-out of a few seconds; a deadline against hanging, not a measure of speed.
constexpr std::chrono::seconds kDeadline{30};

std::string HostOf(std::string_view base_address) {
  const std::size_t scheme_end = base_address.find("://");
  return std::string(base_address.substr(scheme_end == std::string_view::npos ? 0 : scheme_end + 3));
}

// Taken from the build's own settings, so the tests follow whatever addresses the build is given.
const std::string kProductionHost = HostOf(build_config::kAbastixProductionUrl);
const std::string kHomologationHost = HostOf(build_config::kAbastixHomologationUrl);

// Every test runs in its own folder (the client log goes to LOG/ under the current one) and reaches the
// service's two hosts at a loopback server, so no request ever leaves the machine.
class AbastixClientTest : public ::testing::Test {
 protected:
  AbastixClientTest() : current_directory_(folder_.Path()) {}

  // Makes a client ready to send, with token, company code and a time-out of 5 seconds. The
  // default arguments select the production host; a test that needs other transfer settings
  // replaces them afterwards.
  std::unique_ptr<TAbastix> NewClient(std::string url_requisicao = "", std::string url_outro_app = "",
                                      std::string tipo_customizacao = "") {
    auto client = std::make_unique<TAbastix>(std::move(url_requisicao), std::move(url_outro_app),
                                             std::move(tipo_customizacao));
    client->SettokenIntegracao(kToken);
    client->SetcodigoEmpresa("EMP-1");
    client->SetHttpTransferSettings(LoopbackSettings(5));
    return client;
  }

  HttpTransferSettings LoopbackSettings(int timeout_seconds) const {
    const std::string target = ":127.0.0.1:" + std::to_string(server_.Port());
    return HttpTransferSettings{timeout_seconds,
                                {kProductionHost + ":80" + target, kHomologationHost + ":80" + target}};
  }

  // Token and company code are not set on the entry; the client adds its own when it builds the
  // body.
  static void AddGasolina(TAbastix& client) {
    TListaProduto& entry = client.ListaProdutoRequest().New();
    entry.SetidentificadorExternoProduto("7891000");
    entry.SetcodigoBarras("7891000");
    entry.SetdescricaoProduto("GASOLINA ADITIVADA");
    entry.SetmodalidadeProduto("GASOLINA_ADITIVADA");
    entry.Setstatus("ATIVO");
    entry.Setncm("27101259");
    // Money counts ten-thousandths, so 64900 is 6.49 and goes out as "valor":6.49.
    entry.Setvalor(Money::FromCount(64900));
  }

  // The client log's lines without their "hh:nn:ss " time, as UTF-8.
  static std::vector<std::string> ClientLogTexts() {
    const std::string bytes =
        testing::ReadFileBytes(DailyLogPath(kClientLogStem, std::chrono::system_clock::now()));
    std::vector<std::string> texts;
    for (const std::string& line : SeparaTexto(Cp1252ToUtf8(bytes), "\r\n")) {
      // The time takes eight characters and a blank follows, so the text starts at index 9:
      // "12:34:56 url:x" becomes "url:x".
      EXPECT_GE(line.size(), 9u) << line;
      EXPECT_EQ(line[2], ':');
      EXPECT_EQ(line[5], ':');
      EXPECT_EQ(line[8], ' ');
      texts.push_back(line.substr(9));
    }
    return texts;
  }

  // The order of these members matters. The current directory is set from the folder, and since
  // destruction runs backwards, the folder outlives both its use as current directory and the
  // server.
  testing::TempFolder folder_;
  testing::ScopedCurrentDirectory current_directory_;
  LoopbackHttpServer server_;
};

TEST_F(AbastixClientTest, PostsTheProductListWithTheSixHeadersExactly) {
  auto client = NewClient();
  AddGasolina(*client);
  TListaProduto& oleo = client->ListaProdutoRequest().New();
  // The accents and quotes test encoding and escaping. The fields left unset must still be sent,
  // as empty texts, and 70000 must appear as 7, without decimals.
  oleo.SetdescricaoProduto("ÓLEO 2T \"Açaí\"");
  oleo.Setvalor(Money::FromCount(70000));

  EXPECT_TRUE(client->EnviarRequestListaProduto());

  const std::vector<ReceivedRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const ReceivedRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/v1/integracao/produto/lista");
  const std::string expected_body =
      R"([{"descricaoProduto":"GASOLINA ADITIVADA","ncm":"27101259","tokenIntegracao":"tok-5f3a-1b2c-9876",)"
      R"("codigoBarras":"7891000","status":"ATIVO","modalidadeProduto":"GASOLINA_ADITIVADA",)"
      R"("identificadorExternoProduto":"7891000","codigoEmpresa":"EMP-1","valor":6.49},)"
      R"({"descricaoProduto":"ÓLEO 2T \"Açaí\"","ncm":"","tokenIntegracao":"tok-5f3a-1b2c-9876",)"
      R"("codigoBarras":"","status":"","modalidadeProduto":"","identificadorExternoProduto":"",)"
      R"("codigoEmpresa":"EMP-1","valor":7}])";
  EXPECT_EQ(request.body, expected_body) << "sent as UTF-8, byte for byte";
  EXPECT_EQ(client->LastResquest(), expected_body);

  std::vector<std::string> names;
  for (const auto& [name, value] : request.headers) names.push_back(UpperCaseAscii(name));
  // The match is on the whole set, so a header added by the transfer library fails the test just
  // as a missing one does. Host and Content-Length come on top of the six. Names are compared in
  // upper case because HTTP ignores their case.
  EXPECT_THAT(
      names, ::testing::UnorderedElementsAre("HOST", "CONTENT-LENGTH", "CONTENT-TYPE", "CONTENT-ENCODING",
                                             "CONNECTION", "USER-AGENT", "ACCEPT-ENCODING", "CACHE-CONTROL"));
  EXPECT_EQ(request.Header("Host"), kProductionHost);
  // The length counts bytes, not characters: Ó, ç and í take two bytes each in UTF-8.
  EXPECT_EQ(request.Header("Content-Length"), std::to_string(expected_body.size()));
  EXPECT_EQ(request.Header("Content-Type"), "application/json");
  EXPECT_EQ(request.Header("Content-Encoding"), "utf-8");
  EXPECT_EQ(request.Header("Connection"), "keep-alive");
  EXPECT_EQ(request.Header("User-Agent"), "Mozilla/3.0 (compatible;Indy Library)");
  EXPECT_EQ(request.Header("Accept-Encoding"), "gzip, deflate");
  EXPECT_EQ(request.Header("Cache-Control"), "no-cache");
}

TEST_F(AbastixClientTest, Status200WithAnArrayFillsTheReplyList) {
  const std::string reply =
      R"([{"identificadorExternoProduto":"7891000","descricaoProduto":"GASOLINA ADITIVADA","status":"ATIVO",)"
      R"("ncm":"27101259","codigoBarras":"7891000","valor":6.49},{"identificadorExternoProduto":"42"}])";
  server_.SetReply(CannedReply{200, reply});
  auto client = NewClient();
  AddGasolina(*client);

  EXPECT_TRUE(client->EnviarRequestListaProduto());

  EXPECT_EQ(client->LastResponse(), reply);
  // Fatal on purpose, since the lines below fetch items 0 and 1.
  ASSERT_EQ(client->ListaProdutoResponse().Count(), 2u);
  const TListaProduto& first = client->ListaProdutoResponse().GetItem(0);
  EXPECT_EQ(first.identificadorExternoProduto(), "7891000");
  EXPECT_EQ(first.descricaoProduto(), "GASOLINA ADITIVADA");
  EXPECT_EQ(first.valor(), Money::FromCount(64900));
  // This object has only its identifier; members absent from a reply do not make it unreadable.
  EXPECT_EQ(client->ListaProdutoResponse().GetItem(1).identificadorExternoProduto(), "42");
}

TEST_F(AbastixClientTest, AnEmptyArrayIsSuccessWithAnEmptyList) {
  // Nothing is added to the request list and no reply is set: the empty list is still posted, as
  // "[]", and the server's standard reply is an empty array.
  auto client = NewClient();
  EXPECT_TRUE(client->EnviarRequestListaProduto());
  EXPECT_EQ(server_.Requests().at(0).body, "[]");
  EXPECT_EQ(client->ListaProdutoResponse().Count(), 0u);
}

// One reply and the complete error text it must lead to, line breaks included.
struct StatusCase {
  int status;
  std::string body;
  std::multimap<std::string, std::string> headers;
  std::string message;
};

class AbastixStatusTest : public AbastixClientTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(AbastixStatusTest, AnyStatusButTwoHundredFailsWithTheExactText) {
  const StatusCase& status = GetParam();
  server_.SetReply(CannedReply{status.status, status.body, "application/json", status.headers});
  auto client = NewClient();
  AddGasolina(*client);

  try {
    client->EnviarRequestListaProduto();
    FAIL() << "status " << status.status << " was taken as success";
  } catch (const AbastixError& error) {
    EXPECT_EQ(std::string(error.what()), status.message);
  }
  // On a failed status LastResponse holds the composed message, which includes the body where the
  // message quotes it, and not the bare reply.
  EXPECT_EQ(client->LastResponse(), status.message);
  EXPECT_EQ(client->ListaProdutoResponse().Count(), 0u);
  EXPECT_EQ(server_.Requests().size(), 1u) << "a redirect is not followed";
  const std::vector<std::string> log = ClientLogTexts();
  ASSERT_EQ(log.size(), 2u) << "no resp: line after a failure";
  EXPECT_THAT(log[0], ::testing::StartsWith("url:"));
  EXPECT_THAT(log[1], ::testing::StartsWith("req:"));
}

// Two texts are covered. A 2xx status other than 200 gives the short one, which leaves the body
// out: 201 with "[]" does not mention it. The 302, 404 and 500 cases give the long one, with the
// status line twice and the body at the end, even when that is empty as for 302.
INSTANTIATE_TEST_SUITE_P(
    Statuses, AbastixStatusTest,
    ::testing::Values(
        StatusCase{201, "[]", {}, "Código de erro retornado pelo Serviço:201 DescriçãoHTTP/1.1 201 Created"},
        StatusCase{202, "", {}, "Código de erro retornado pelo Serviço:202 DescriçãoHTTP/1.1 202 Accepted"},
        StatusCase{404,
                   "sem rota",
                   {},
                   "Falha de comunicação com o Serviço! HTTP/1.1 404 Not Found\r\nCódigo de erro: 404\r\n"
                   "Descrição: HTTP/1.1 404 Not Found\r\nbody: sem rota"},
        StatusCase{
            500,
            R"({"erro":"token inválido"})",
            {},
            "Falha de comunicação com o Serviço! HTTP/1.1 500 Internal Server Error\r\nCódigo de erro: "
            "500\r\nDescrição: HTTP/1.1 500 Internal Server Error\r\nbody: {\"erro\":\"token inválido\"}"},
        StatusCase{302,
                   "",
                   {{"Location", "/api/v2/produto/lista"}},
                   "Falha de comunicação com o Serviço! HTTP/1.1 302 Found\r\nCódigo de erro: 302\r\n"
                   "Descrição: HTTP/1.1 302 Found\r\nbody: "}));

TEST_F(AbastixClientTest, AnUnreadableReplyFailsAfterItWasLogged) {
  // In turn: no JSON at all, valid JSON that is not a list, an empty body, and an object that is
  // never closed.
  for (const std::string reply : {"<html>erro</html>", "{}", "", R"({"valor":1)"}) {
    server_.SetReply(CannedReply{200, reply});
    auto client = NewClient();
    EXPECT_THROW(client->EnviarRequestListaProduto(), AbastixError) << reply;
    EXPECT_EQ(client->LastResponse(), reply) << "the reply text stays for the product list";
    EXPECT_EQ(client->ListaProdutoResponse().Count(), 0u);
  }
  const std::vector<std::string> log = ClientLogTexts();
  // Four sends of three lines each, url, req and resp. Index 2 is therefore the first reply,
  // logged before it was parsed.
  ASSERT_EQ(log.size(), 12u);
  EXPECT_EQ(log[2], "resp:<html>erro</html>");
}

TEST_F(AbastixClientTest, ARefusedConnectionPassesTheTransferMessageOn) {
  const int closed_port = testing::UnusedLoopbackPort();
  // "Outros" makes the client use the second address. Its port is not among the mapped ones, so
  // the connection really goes to the closed port.
  auto client = NewClient("", "http://127.0.0.1:" + std::to_string(closed_port), "Outros");
  try {
    client->EnviarRequestListaProduto();
    FAIL() << "a refused connection was taken as success";
  } catch (const AbastixError& error) {
    EXPECT_THAT(error.what(), HasSubstr(std::to_string(closed_port)));
    EXPECT_EQ(client->LastResponse(), error.what());
  }
  // The url and req lines are written before the transfer, so they are there although no
  // connection was made.
  EXPECT_THAT(ClientLogTexts(), ::testing::ElementsAre("url:http://127.0.0.1:" + std::to_string(closed_port) +
                                                           "/api/v1/integracao/produto/lista",
                                                       ::testing::StartsWith("req:[]")));
}

TEST_F(AbastixClientTest, AServiceThatNeverAnswersTimesOut) {
  server_.SetReply(CannedReply::NeverAnswered());
  auto client = NewClient();
  // Replaces the 5 seconds set by NewClient, to keep the wait short.
  client->SetHttpTransferSettings(LoopbackSettings(1));
  // The call runs apart, so a time-out that does not work fails this test by name instead of holding
  // up the whole run.
  auto call = std::async(std::launch::async, [&] { client->EnviarRequestListaProduto(); });
  // The held reply has to be released before leaving. The future of std::async waits in its
  // destructor, so returning with the request still pending would block the test there.
  if (call.wait_for(kDeadline) != std::future_status::ready) {
    server_.ReleaseHeldReplies();
    call.wait();
    FAIL() << "the request still waited " << kDeadline.count() << " s after its time-out of 1 s";
  }
  try {
    // get() rethrows in this thread what the call threw in the other one.
    call.get();
    FAIL() << "a silent service was taken as success";
  } catch (const AbastixError& error) {
    EXPECT_THAT(error.what(), HasSubstr("1 seconds"));
    // The "Serviço" texts belong to replies with a failed status; when no reply came, the
    // transfer's own message is passed on.
    EXPECT_THAT(error.what(), Not(HasSubstr("Serviço")));
    EXPECT_EQ(client->LastResponse(), error.what());
  }
  EXPECT_EQ(server_.Requests().size(), 1u);
}

// A selector as given to the client, and the Host header it must lead to.
struct HostCase {
  std::string url_requisicao;
  std::string host;
};

class AbastixHostTest : public AbastixClientTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(AbastixHostTest, OnlyAnExactHSelectsTheHomologationHost) {
  auto client = NewClient(GetParam().url_requisicao);
  client->EnviarRequestListaProduto();
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0].Header("Host"), GetParam().host);
  // The logged address must name the same host as the header, so the log can be relied on to tell
  // where a request went.
  EXPECT_EQ(ClientLogTexts().at(0), "url:http://" + GetParam().host + "/api/v1/integracao/produto/lista");
}

// The comparison neither trims nor ignores case: "h", "H " and " H" all go to production, as does
// any other text here.
INSTANTIATE_TEST_SUITE_P(Selectors, AbastixHostTest,
                         ::testing::Values(HostCase{"H", kHomologationHost}, HostCase{"h", kProductionHost},
                                           HostCase{"H ", kProductionHost}, HostCase{" H", kProductionHost},
                                           HostCase{"", kProductionHost}, HostCase{"P", kProductionHost}));

TEST_F(AbastixClientTest, OutrosAndOfertixSendToTheOtherApplication) {
  for (const std::string tipo : {"Outros", "Ofertix"}) {
    // "H" would select the homologation host; the customisation type has to override it.
    auto client = NewClient("H", server_.BaseUrl(), tipo);
    client->SetHttpTransferSettings(HttpTransferSettings{5, {}});  // no host mapped: only the address counts
    client->EnviarRequestListaProduto();
  }
  const std::vector<ReceivedRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const ReceivedRequest& request : requests) {
    // The port is part of the header because it is not HTTP's default, 80.
    EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server_.Port()));
    EXPECT_EQ(request.path, "/api/v1/integracao/produto/lista");
  }
}

TEST_F(AbastixClientTest, OtherCustomisationsKeepTheServiceHost) {
  for (const std::string tipo : {"outros", "OFERTIX", "Outros ", ""}) {
    // The address is a decoy. A client that took it would connect to port 1, and the request would
    // be missing from the four counted below.
    auto client = NewClient("", "http://127.0.0.1:1", tipo);
    client->EnviarRequestListaProduto();
  }
  for (const ReceivedRequest& request : server_.Requests())
    EXPECT_EQ(request.Header("Host"), kProductionHost);
  EXPECT_EQ(server_.Requests().size(), 4u);
}

TEST_F(AbastixClientTest, OutrosWithoutAnAddressFailsWithoutSending) {
  auto client = NewClient("", "", "Outros");
  EXPECT_THROW(client->EnviarRequestListaProduto(), AbastixError);
  EXPECT_FALSE(client->LastResponse().empty());
  EXPECT_TRUE(server_.Requests().empty());
  // The url line is logged before the failure and holds the path alone, as there is no address to
  // put in front of it.
  EXPECT_EQ(ClientLogTexts().at(0), "url:/api/v1/integracao/produto/lista");
}

TEST_F(AbastixClientTest, TheClientLogHoldsThreeLinesWithTheTokenMasked) {
  const std::string reply =
      R"([{"identificadorExternoProduto":"7891000","tokenIntegracao":"tok-5f3a-1b2c-9876"}])";
  server_.SetReply(CannedReply{200, reply});
  auto client = NewClient();
  AddGasolina(*client);
  client->EnviarRequestListaProduto();

  const std::vector<std::string> log = ClientLogTexts();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "url:http://" + kProductionHost + "/api/v1/integracao/produto/lista");
  // The expected line comes from the masking function itself, so the next check names the masked
  // value outright; a function that masked nothing would pass this line but not that one.
  EXPECT_EQ(log[1], "req:" + vigilato::MaskTokenMembers(client->LastResquest()));
  EXPECT_THAT(log[1], HasSubstr(std::string(R"("tokenIntegracao":")") + kMaskedToken + "\""));
  EXPECT_EQ(log[2], std::string(R"(resp:[{"identificadorExternoProduto":"7891000","tokenIntegracao":")") +
                        kMaskedToken + "\"}]");
  for (const std::string& line : log) EXPECT_THAT(line, Not(HasSubstr(kToken)));
  EXPECT_THAT(client->LastResquest(), HasSubstr(kToken)) << "the request itself keeps the real token";
  EXPECT_EQ(client->LastResponse(), reply);
}

TEST_F(AbastixClientTest, AFailureQuotingTheTokenRaisesItMasked) {
  const std::string body = std::string(R"({"erro":"token desconhecido","tokenIntegracao":")") + kToken +
                           R"(","codigoEmpresa":"EMP-1"})";
  server_.SetReply(CannedReply{401, body});
  auto client = NewClient();
  try {
    client->EnviarRequestListaProduto();
    FAIL() << "status 401 was taken as success";
  } catch (const AbastixError& error) {
    EXPECT_THAT(error.what(),
                HasSubstr(std::string(R"(body: {"erro":"token desconhecido","tokenIntegracao":")") +
                          kMaskedToken + R"(","codigoEmpresa":"EMP-1"})"));
    EXPECT_THAT(error.what(), Not(HasSubstr(kToken)));
  }
  // Only the raised text is masked. LastResponse quotes the body as received, real token included,
  // so code that shows or logs it has to mask it first.
  EXPECT_THAT(client->LastResponse(), HasSubstr(body));
}

TEST_F(AbastixClientTest, AGzipReplyIsDecoded) {
  const std::string reply =
      R"([{"identificadorExternoProduto":"7891000","descricaoProduto":"ÁGUA","valor":2.5}])";
  // Unpacking follows the Content-Encoding header; the content type says nothing about JSON and
  // does not matter.
  server_.SetReply(CannedReply{
      200, testing::GzipCompress(reply), "application/octet-stream", {{"Content-Encoding", "gzip"}}});
  auto client = NewClient();
  client->EnviarRequestListaProduto();
  EXPECT_EQ(client->LastResponse(), reply);
  ASSERT_EQ(client->ListaProdutoResponse().Count(), 1u);
  EXPECT_EQ(client->ListaProdutoResponse().GetItem(0).descricaoProduto(), "ÁGUA");
  EXPECT_EQ(client->ListaProdutoResponse().GetItem(0).valor(), Money::FromCount(25000));
}

// 64 MiB, or 67,108,864 bytes. It has to equal the client's own limit, because the tests below
// check both sides of it: this size is read, one byte more is refused.
constexpr std::size_t kLargestReplyBytes = std::size_t{64} << 20;

// A JSON list of `bytes` bytes: brackets around blanks.
std::string BlankList(std::size_t bytes) { return "[" + std::string(bytes - 2, ' ') + "]"; }

// The replies are made when a case runs, not when the cases are listed at start-up.
struct OversizedReply {
  const char* name;
  // A plain function pointer, which the lambdas below can become because they capture nothing.
  CannedReply (*make)();
};

class AbastixOversizedReplyTest : public AbastixClientTest,
                                  public ::testing::WithParamInterface<OversizedReply> {};

// Nothing of such a reply is kept: not in LastResponse, not in the log, not in the reply list.
TEST_P(AbastixOversizedReplyTest, IsRefusedAndNothingOfItIsKept) {
  server_.SetReply(GetParam().make());
  auto client = NewClient();
  AddGasolina(*client);
  try {
    client->EnviarRequestListaProduto();
    FAIL() << "the reply was taken";
  } catch (const AbastixError& error) {
    // The whole text is compared, and it is the same for the status 500 case: the size refusal
    // takes the place of the status message.
    EXPECT_EQ(std::string(error.what()), "Maximum file size exceeded");
  }
  EXPECT_EQ(client->LastResponse(), "Maximum file size exceeded");
  EXPECT_EQ(client->ListaProdutoResponse().Count(), 0u);
  const std::vector<std::string> log = ClientLogTexts();
  ASSERT_EQ(log.size(), 2u) << "no resp: line";
  EXPECT_THAT(log[1], ::testing::StartsWith("req:"));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AbastixOversizedReplyTest,
    ::testing::Values(
        OversizedReply{
            "announced",
            [] {
              return CannedReply{200, BlankList(kLargestReplyBytes + 1), "application/octet-stream"};
            }},
        OversizedReply{"unpacked",
                       [] {
                         // Blanks pack to a small fraction of their size, so this reply is far
                         // below the limit on the wire and passes it only when unpacked. The limit
                         // must count decoded bytes.
                         return CannedReply{200,
                                            testing::GzipCompress(BlankList(kLargestReplyBytes + 1)),
                                            "application/octet-stream",
                                            {{"Content-Encoding", "gzip"}}};
                       }},
        OversizedReply{
            "error_status",
            [] {
              // The body of a failed status would be quoted in the error message, so it needs the
              // limit too.
              return CannedReply{500, std::string(kLargestReplyBytes + 1, 'e'), "application/octet-stream"};
            }}),
    [](const ::testing::TestParamInfo<OversizedReply>& param) { return std::string(param.param.name); });

TEST_F(AbastixClientTest, AReplyOfTheLargestSizeIsStillRead) {
  server_.SetReply(CannedReply{200, BlankList(kLargestReplyBytes), "application/octet-stream"});
  auto client = NewClient();
  AddGasolina(*client);
  EXPECT_TRUE(client->EnviarRequestListaProduto());
  // The limit itself is allowed; the reply arrives whole, not cut short.
  EXPECT_EQ(client->LastResponse().size(), kLargestReplyBytes);
}

// The reply passes through the transfer, the reply list, LastResponse and the log line; once the client
// is gone none of those buffers may still be allocated. The server's own copy of each answer goes when
// its connection ends, shortly after the client's, hence the wait.
TEST_F(AbastixClientTest, NothingOfATenMegabyteReplyStaysAllocatedOnceTheClientIsGone) {
  constexpr std::size_t kReplyBytes = std::size_t{10} << 20;
  // A tenth of one reply: normal movement of the heap fits in, while a single buffer left behind
  // does not.
  constexpr std::size_t kSlackBytes = std::size_t{1} << 20;
  server_.SetReply(CannedReply{200, BlankList(kReplyBytes), "application/octet-stream"});
  // An ASSERT inside the lambda leaves only the lambda, and it needs a void return type to
  // compile. The client is destroyed when each call ends.
  const auto send_one = [&] {
    auto client = NewClient();
    AddGasolina(*client);
    ASSERT_TRUE(client->EnviarRequestListaProduto());
    ASSERT_EQ(client->LastResponse().size(), kReplyBytes);
  };
  send_one();  // the one-time set-ups of the library and the log
  std::optional<std::size_t> before = HeapBytesInUse();
  if (!before) GTEST_SKIP() << "the allocator does not tell the bytes in use";
  // Takes the lowest of the readings over half a second. The first may still include the server's
  // copy of the reply, and a start value 10 MiB too high would hide a leak of that size.
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    before = std::min(*before, *HeapBytesInUse());
  }

  // A buffer kept by each send would add up to about 30 MiB here.
  for (int i = 0; i < 3; ++i) send_one();
  std::size_t after = *HeapBytesInUse();
  // Waits up to ten seconds (100 times 100 ms) but stops as soon as the level is back, so only a
  // real leak costs the full time.
  for (int i = 0; i < 100 && after >= *before + kSlackBytes; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    after = *HeapBytesInUse();
  }
  EXPECT_LT(after, *before + kSlackBytes) << "bytes in use before " << *before << ", after " << after;
}

TEST_F(AbastixClientTest, AReusedClientHoldsOnlyTheLastReply) {
  server_.SetReply(
      CannedReply{200, R"([{"identificadorExternoProduto":"1"},{"identificadorExternoProduto":"2"}])"});
  auto client = NewClient();
  client->EnviarRequestListaProduto();
  server_.SetReply(CannedReply{200, R"([{"identificadorExternoProduto":"3"}])"});
  client->EnviarRequestListaProduto();
  // The list is emptied before it is filled again; otherwise it would now hold three entries.
  ASSERT_EQ(client->ListaProdutoResponse().Count(), 1u);
  EXPECT_EQ(client->ListaProdutoResponse().GetItem(0).identificadorExternoProduto(), "3");
}

TEST_F(AbastixClientTest, ValidationCodesAreSentAndTheirRepliesRead) {
  server_.SetReply(
      CannedReply{200, R"([{"codigoValidacao":"V1","chaveAutenticacao":"K-9","valorVendaTotal":10.5}])"});
  auto client = NewClient();
  TValidarCodigoRequest& entry = client->ListaValidarCodigoRequest().New();
  entry.SetcodigoColaborador("7");
  entry.SetcodigoValidacao("V1");
  entry.SetvalorVenda(Money::FromCount(105000));
  entry.Setquantidade(Money::FromCount(10000));

  EXPECT_TRUE(client->EnviarRequestListaValidarCodigo());

  const ReceivedRequest request = server_.Requests().at(0);
  EXPECT_EQ(request.path, "/api/v1/integracao/validarcodigo/lista");
  // The expected text is built by the entry itself, so this checks the token passed on and the
  // brackets around the list, not the JSON format of an entry.
  EXPECT_EQ(request.body, "[" + entry.MontaJson(kToken) + "]");
  ASSERT_EQ(client->ListaValidarCodigoResponse().Count(), 1u);
  EXPECT_EQ(client->ListaValidarCodigoResponse().GetItem(0).chaveAutenticacao(), "K-9");
  EXPECT_EQ(client->ListaValidarCodigoResponse().GetItem(0).valorVendaTotal(), Money::FromCount(105000));
}

TEST_F(AbastixClientTest, AnUnreadableValidationReplyLeavesTheMessageInLastResponse) {
  server_.SetReply(CannedReply{200, "{}"});
  auto client = NewClient();
  try {
    client->EnviarRequestListaValidarCodigo();
    FAIL() << "an object was taken as a list";
  } catch (const AbastixError& error) {
    // Unlike the product list, which keeps the unreadable reply text, this call puts the error
    // message in LastResponse.
    EXPECT_EQ(client->LastResponse(), error.what());
    EXPECT_NE(client->LastResponse(), "{}");
  }
}

TEST_F(AbastixClientTest, ARejectedValidationRequestKeepsTheUnmaskedMessageInLastResponse) {
  // The body is the bare token, not a JSON member, and must still end the message unchanged.
  server_.SetReply(CannedReply{500, kToken});
  auto client = NewClient();
  EXPECT_THROW(client->EnviarRequestListaValidarCodigo(), AbastixError);
  EXPECT_THAT(client->LastResponse(),
              ::testing::StartsWith("Falha de comunicação com o Serviço! HTTP/1.1 500"));
  EXPECT_THAT(client->LastResponse(), ::testing::EndsWith(std::string("body: ") + kToken));
}

TEST_F(AbastixClientTest, PostSaleSendsTheKeyAndAcceptsAnyReplyBody) {
  // An empty body makes the list calls fail; here status 200 is enough and the reply is not
  // parsed.
  server_.SetReply(CannedReply{200, ""});
  auto client = NewClient();
  EXPECT_TRUE(client->EnviarRequestPosVenda("CH-77"));
  const ReceivedRequest request = server_.Requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/v1/integracao/posvenda");
  // The blanks after the brace and the colons are part of the expected text, unlike in the compact
  // list bodies.
  EXPECT_EQ(request.body, R"({ "tokenIntegracao": "tok-5f3a-1b2c-9876", "chaveAutenticacao": "CH-77"})");
  EXPECT_EQ(client->LastResponse(), "");
}

TEST_F(AbastixClientTest, ABlankBodyIsSentAsAGet) {
  // Calls the transfer function directly, with a time-out of 5 seconds and no host mapping, as the
  // address is already a loopback one. Spaces, tabs and line breaks alone count as no body.
  const std::string reply = ExecutaRequisicaoHttp(server_.BaseUrl() + "/estado", " \r\n\t", {5, {}});
  EXPECT_EQ(reply, "[]");
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0].method, "GET");
  EXPECT_EQ(server_.Requests()[0].path, "/estado");
}

#if defined(__unix__)
// Sets an environment variable for the scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. An
    // empty optional means the variable was not set, which differs from set but empty.
    if (const char* old = std::getenv(name)) previous_ = old;
    setenv(name, value.c_str(), 1);
  }
  // Restores exactly the earlier state; a variable that did not exist is removed, not left empty.
  ~ScopedEnvironment() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the literals used below do.
  const char* name_;
  std::optional<std::string> previous_;
};

TEST_F(AbastixClientTest, ProxyVariablesAreIgnored) {
  // A second server plays the proxy. If either variable were obeyed, the request would be counted
  // there and not at server_.
  LoopbackHttpServer proxy;
  const ScopedEnvironment http_proxy("http_proxy", proxy.BaseUrl());
  const ScopedEnvironment all_proxy("ALL_PROXY", proxy.BaseUrl());
  auto client = NewClient();
  client->EnviarRequestListaProduto();
  EXPECT_EQ(server_.Requests().size(), 1u);
  EXPECT_TRUE(proxy.Requests().empty());
}
#endif

}  // namespace
}  // namespace vigilato
