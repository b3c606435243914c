// The simulator told which token and company code to expect, over real loopback HTTP: what it answers,
// what it takes and counts, and what its state view (the page's data) shows of the credentials.
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "abastix_simulator.h"
#include "sim_arguments.h"
#include "sim_page.h"
#include "sim_replies.h"

namespace vigilato {
namespace {

using nlohmann::json;

// Starts a simulator with an expected token, an expected company code, both or neither, posts one
// product list to it and compares the answer with a table of cases. The same request is then
// looked up twice, in the simulator's own record and in the JSON of its state view, and both must
// agree with the answer sent. Two further tests need no server: they check how the command line
// fills in the expectations, and that the help text and the status page tell how to set up a
// station.
constexpr const char* kStationToken = "a1b2c3d4-SECRET-7788";
constexpr const char* kStationCompany = "1234";

// The barcode also serves as the external product id. Token and company travel inside each product
// rather than in a header, so one list can carry different credentials, and an empty list carries
// none.
json Product(const std::string& barcode, const std::string& token, const std::string& company) {
  return {{"identificadorExternoProduto", barcode},
          {"descricaoProduto", "GASOLINA COMUM"},
          {"modalidadeProduto", "GASOLINA_COMUM"},
          {"status", "ATIVO"},
          {"ncm", "27101259"},
          {"codigoBarras", barcode},
          {"valor", 6.29},
          {"tokenIntegracao", token},
          {"codigoEmpresa", company}};
}

// One request and what must follow from it. An expectation left as nullopt is not checked, and its
// matched member is then null instead of true or false.
struct CredentialCase {
  const char* name;
  std::optional<std::string> expected_token;
  std::optional<std::string> expected_company;
  std::vector<json> products;
  int status;                  // the answer
  const char* error_fragment;  // in {"erro": ...} of a refusal; nullptr when accepted
  json token_matched;          // as the state view shows it: true, false or null
  json company_matched;
  // Masked as "****" and the last four characters, so a token ending in 7788 shows as "****7788";
  // it is empty when the list had no products.
  const char* shown_token;  // the token as the state view shows it
};

// Makes the test framework print the case's name in a failure, as it has no other readable form
// for this struct.
std::ostream& operator<<(std::ostream& out, const CredentialCase& c) { return out << c.name; }

// A new simulator is built and started for each case, so its counts start at zero and the exact
// numbers checked below hold whatever the order of the cases.
class CredentialTest : public ::testing::TestWithParam<CredentialCase> {
 protected:
  // Static because the constructor calls it to initialise simulator_, before the fixture is
  // complete; it must not use members.
  static SimulatorOptions Expecting(const CredentialCase& c) {
    SimulatorOptions options;
    options.expected.token = c.expected_token;
    options.expected.company = c.expected_company;
    return options;
  }

  // GetParam() already works here because the framework sets the parameter before it constructs
  // the fixture. The simulator has to be started before Client() asks for its port.
  CredentialTest() : simulator_(Expecting(GetParam())) { simulator_.Start(); }

  // Each call makes a new client, so the state request does not depend on the connection used for
  // the product list. The read timeout of 30 seconds bounds the wait for an answer.
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", simulator_.Port());
    client.set_read_timeout(30, 0);
    return client;
  }

  AbastixSimulator simulator_;
};

TEST_P(CredentialTest, AnswersTakesCountsAndShowsTheCredentials) {
  const CredentialCase& c = GetParam();
  httplib::Result result = Client().Post(kProductListPath, json(c.products).dump(), "application/json");
  // The result is empty when no HTTP answer arrived at all, so this must stop the test before the
  // result is dereferenced.
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, c.status);

  const json body = json::parse(result->body);
  // The remaining expectations of a refusal all hang on this flag, so a case with an error
  // fragment also has to give a refusal status.
  const bool refused = c.error_fragment != nullptr;
  if (refused) {
    ASSERT_TRUE(body.is_object()) << body;
    ASSERT_TRUE(body.contains("erro")) << body;
    EXPECT_NE(body["erro"].get<std::string>().find(c.error_fragment), std::string::npos) << body;
    EXPECT_TRUE(simulator_.Record().LatestProducts().empty()) << "a refused list must not be taken";
  } else {
    EXPECT_TRUE(body.is_array()) << body;
    EXPECT_EQ(simulator_.Record().LatestProducts().size(), c.products.size());
  }
  // A refusal is counted twice: in the total of refused requests and among the failures of the
  // product list's path.
  EXPECT_EQ(simulator_.Record().RefusedCount(), refused ? 1 : 0);
  EXPECT_EQ(simulator_.Record().FailureCount(kProductListPath), refused ? 1 : 0);
  // Checked before the state view is fetched, with the product list as the sole request so far. It
  // must be an ASSERT, since front() on an empty list is undefined.
  ASSERT_EQ(simulator_.Record().Requests().size(), 1u);
  EXPECT_EQ(simulator_.Record().Requests().front().taken, !refused);

  httplib::Result state_result = Client().Get("/sim/state");
  ASSERT_TRUE(state_result);
  const json state = json::parse(state_result->body);
  EXPECT_EQ(state["refusedCount"], refused ? 1 : 0);
  // There is one entry for the request, not one for each product: the lists with two products also
  // give a size of 1.
  ASSERT_EQ(state["credentials"].size(), 1u);
  const json& seen = state["credentials"][0];
  EXPECT_EQ(seen["token"], c.shown_token);
  // The company expected here is that of the last product in the list, or an empty string for an
  // empty list. In OneWrongEntryRefusesTheWholeList the token shown is also that of the last
  // product, "****0000".
  EXPECT_EQ(seen["codigoEmpresa"], c.products.empty() ? "" : c.products.back()["codigoEmpresa"]);
  EXPECT_EQ(seen["tokenMatched"], c.token_matched);
  EXPECT_EQ(seen["companyMatched"], c.company_matched);
  EXPECT_EQ(seen["refused"], refused);
  EXPECT_EQ(seen["answeredStatus"], c.status);
  // The page shows whoever looks at it: no token may appear whole, neither sent nor expected.
  EXPECT_EQ(state_result->body.find(kStationToken), std::string::npos);
  EXPECT_EQ(state_result->body.find("WRONG-TOKEN-0000"), std::string::npos);
  // A default json() is null, which the view gives for an expectation that was not set. The
  // expected token is masked like the received one, while the company code is shown in full.
  EXPECT_EQ(state["expected"]["token"], c.expected_token ? json("****7788") : json());
  EXPECT_EQ(state["expected"]["codigoEmpresa"], c.expected_company ? json(*c.expected_company) : json());
}

// Null is not equal to false in this library, so "not checked" and "checked and wrong" cannot pass
// for each other.
const json kNull;

// The cases fix the order of the checks: with both values wrong the answer is 401 for the token,
// not 403 for the company, though both mismatches are still shown. One wrong token in the second
// of two products refuses the first one too. An empty list is refused when a token is expected,
// because no product brought the right one. Without expectations even the wrong values are taken
// with 200.
INSTANTIATE_TEST_SUITE_P(Cases, CredentialTest,
                         ::testing::Values(CredentialCase{"NoExpectation",
                                                          std::nullopt,
                                                          std::nullopt,
                                                          {Product("1", "WRONG-TOKEN-0000", "9")},
                                                          200,
                                                          nullptr,
                                                          kNull,
                                                          kNull,
                                                          "****0000"},
                                           CredentialCase{"RightValues",
                                                          kStationToken,
                                                          kStationCompany,
                                                          {Product("1", kStationToken, kStationCompany),
                                                           Product("2", kStationToken, kStationCompany)},
                                                          200,
                                                          nullptr,
                                                          true,
                                                          true,
                                                          "****7788"},
                                           CredentialCase{"WrongToken",
                                                          kStationToken,
                                                          kStationCompany,
                                                          {Product("1", "WRONG-TOKEN-0000", kStationCompany)},
                                                          401,
                                                          "Token",
                                                          false,
                                                          true,
                                                          "****0000"},
                                           CredentialCase{"WrongCompany",
                                                          kStationToken,
                                                          kStationCompany,
                                                          {Product("1", kStationToken, "9")},
                                                          403,
                                                          "empresa",
                                                          true,
                                                          false,
                                                          "****7788"},
                                           CredentialCase{"WrongTokenAndCompanyReportsTheToken",
                                                          kStationToken,
                                                          kStationCompany,
                                                          {Product("1", "WRONG-TOKEN-0000", "9")},
                                                          401,
                                                          "Token",
                                                          false,
                                                          false,
                                                          "****0000"},
                                           CredentialCase{"OneWrongEntryRefusesTheWholeList",
                                                          kStationToken,
                                                          kStationCompany,
                                                          {Product("1", kStationToken, kStationCompany),
                                                           Product("2", "WRONG-TOKEN-0000", kStationCompany)},
                                                          401,
                                                          "Token",
                                                          false,
                                                          true,
                                                          "****0000"},
                                           CredentialCase{"OnlyTheGivenExpectationIsChecked",
                                                          kStationToken,
                                                          std::nullopt,
                                                          {Product("1", kStationToken, "9")},
                                                          200,
                                                          nullptr,
                                                          true,
                                                          kNull,
                                                          "****7788"},
                                           CredentialCase{"ListWithoutProductsCarriesNoToken",
                                                          kStationToken,
                                                          std::nullopt,
                                                          {},
                                                          401,
                                                          "Token",
                                                          false,
                                                          kNull,
                                                          ""}),
                         [](const ::testing::TestParamInfo<CredentialCase>& param_info) {
                           // The name becomes part of the test's name, so it must be unique and
                           // made of letters, digits and underscores.
                           return std::string(param_info.param.name);
                         });

TEST(SimCredentialsArgumentsTest, OptionsSetTheExpectedTokenAndCompany) {
  const SimArguments parsed = ParseSimArguments({"--expect-token", "abc-1234", "--expect-company", "77"});
  EXPECT_EQ(parsed.options.expected.token, "abc-1234");
  EXPECT_EQ(parsed.options.expected.company, "77");
  // Without the options both members stay unset, which differs from an empty string: unset means
  // that nothing is compared.
  const SimArguments none = ParseSimArguments({});
  EXPECT_FALSE(none.options.expected.token.has_value());
  EXPECT_FALSE(none.options.expected.company.has_value());
  EXPECT_THROW(ParseSimArguments({"--expect-token"}), std::invalid_argument);
}

TEST(SimCredentialsArgumentsTest, HelpAndPageSayHowToPointAStationAtTheSimulatorAndBack) {
  // The usage text and the page are held to the same needles, so a change of these instructions
  // has to be made in both. The temporary strings live as long as the loop, which keeps the
  // reference valid.
  for (const std::string& text : {SimUsage(), std::string(StatusPageHtml())}) {
    for (const char* needed : {"20011", "20008", "Outros", "http://127.0.0.1:"}) {
      // The message quotes just the first 200 characters, as the whole page would bury the missing
      // word.
      EXPECT_NE(text.find(needed), std::string::npos) << needed << " missing from:\n" << text.substr(0, 200);
    }
  }
  EXPECT_NE(SimUsage().find("--expect-token"), std::string::npos);
  EXPECT_NE(SimUsage().find("--expect-company"), std::string::npos);
}

}  // namespace
}  // namespace vigilato
