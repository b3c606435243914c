/*
 * Checks the masking of a bare token and the masking of token members inside a longer text. Both
 * follow one rule: more than four characters become four asterisks and the last four characters,
 * anything shorter but not empty becomes the asterisks alone. The bare token is tested with direct
 * calls, the text with a table whose rows each run as a test of their own through the
 * parameterized fixture.
 */
#include "publish/token_mask.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vigilato {
namespace {

// Five characters is the shortest length that shows anything. The accented token has 10 characters
// in 14 bytes of UTF-8; counting four bytes from its end would start in the middle of the "ã".
TEST(MaskedToken, ShowsOnlyTheLastFourCharacters) {
  EXPECT_EQ(MaskedToken("abcdefgh1234"), "****1234");
  EXPECT_EQ(MaskedToken("abcde"), "****bcde");
  EXPECT_EQ(MaskedToken("tokén-çãoé"), "****çãoé") << "characters, not bytes";
}

// With exactly four characters, showing the last four would give away the whole token. "é" is two
// bytes but one character.
TEST(MaskedToken, HidesShortTokensWhole) {
  EXPECT_EQ(MaskedToken("abcd"), "****");
  EXPECT_EQ(MaskedToken("T"), "****");
  EXPECT_EQ(MaskedToken("é"), "****");
}

struct MaskCase {
  const char* what;
  std::string text;
  std::string masked;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MaskCase. It puts the row's description into the output, where the test's name holds just an
// index.
void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.what; }

class MaskTokenMembers : public ::testing::TestWithParam<MaskCase> {};

// The whole text is compared, so blanks, quotes and neighbouring members must come through
// unchanged.
TEST_P(MaskTokenMembers, MasksTheMembersValueAndNothingElse) {
  // The qualified name is needed: inside the test body the plain name means the fixture class, not
  // the function.
  EXPECT_EQ(vigilato::MaskTokenMembers(GetParam().text), GetParam().masked);
}

// A product-list request with the short token "1001", whose digits stand in the barcode, the NCM,
// the company code and the price as well.
constexpr const char* kShortTokenRequest =
    R"([{"descricaoProduto":"AGUA 1001","ncm":"22011001","tokenIntegracao":"1001","codigoBarras":)"
    R"("7891001100123","status":"ATIVO","modalidadeProduto":"OUTRO","identificadorExternoProduto":)"
    R"("7891001100123","codigoEmpresa":"1001","valor":10.01}])";
// Differs from the request in the value of tokenIntegracao alone. "1001" has four characters and
// is hidden whole, while the equal codigoEmpresa stays readable.
constexpr const char* kShortTokenMasked =
    R"([{"descricaoProduto":"AGUA 1001","ncm":"22011001","tokenIntegracao":"****","codigoBarras":)"
    R"("7891001100123","status":"ATIVO","modalidadeProduto":"OUTRO","identificadorExternoProduto":)"
    R"("7891001100123","codigoEmpresa":"1001","valor":10.01}])";

// Where a value ends is the delicate part: an escaped quote does not end it, and a value cut off
// by the end of the text is still masked, so `secret-98` gives `****t-98`. An escape before the
// last four characters does no harm, but one among them hides everything. An empty value stays
// empty, without asterisks. Tests are named by index because the descriptions hold blanks and
// punctuation that test names may not have; moving a row therefore renames tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskTokenMembers,
    ::testing::Values(
        MaskCase{"a request", R"({"tokenIntegracao":"secret-9876"})", R"({"tokenIntegracao":"****9876"})"},
        MaskCase{"every entry of a list",
                 R"([{"tokenIntegracao":"secret-9876"},{"tokenIntegracao":"secret-9876"}])",
                 R"([{"tokenIntegracao":"****9876"},{"tokenIntegracao":"****9876"}])"},
        MaskCase{"a short token leaves the same digits elsewhere alone", kShortTokenRequest,
                 kShortTokenMasked},
        MaskCase{"blanks around the colon (post-sale request)",
                 R"({ "tokenIntegracao" : "secret-9876", "chaveAutenticacao": "K-9876"})",
                 R"({ "tokenIntegracao" : "****9876", "chaveAutenticacao": "K-9876"})"},
        MaskCase{"a reply quoted in an error message",
                 "Falha de comunicação com o Serviço! HTTP/1.1 401 Unauthorized\r\nbody: "
                 R"({"erro":"inválido","tokenIntegracao":"secret-9876"})",
                 "Falha de comunicação com o Serviço! HTTP/1.1 401 Unauthorized\r\nbody: "
                 R"({"erro":"inválido","tokenIntegracao":"****9876"})"},
        MaskCase{"an escaped quote inside the value", R"({"tokenIntegracao":"se\"cret-9876","c":"1"})",
                 R"({"tokenIntegracao":"****9876","c":"1"})"},
        MaskCase{"an escape among the last characters shows none of them",
                 R"({"tokenIntegracao":"secret-98\"76"})", R"({"tokenIntegracao":"****"})"},
        MaskCase{"a short value made long by its escapes", R"({"tokenIntegracao":"\u00e9\"ab"})",
                 R"({"tokenIntegracao":"****"})"},
        MaskCase{"JSON quoted inside a JSON string",
                 R"({"mensagem":"pedido {\"tokenIntegracao\":\"secret-9876\",\"x\":1} recusado"})",
                 R"({"mensagem":"pedido {\"tokenIntegracao\":\"****9876\",\"x\":1} recusado"})"},
        MaskCase{"a quote escaped twice does not end the quoted value",
                 R"({"m":"{\"tokenIntegracao\":\"se\\\"cret-9876\"}"})",
                 R"({"m":"{\"tokenIntegracao\":\"****9876\"}"})"},
        MaskCase{"a number", R"({"tokenIntegracao": 12345678,"codigoEmpresa":12345678})",
                 R"({"tokenIntegracao": ****5678,"codigoEmpresa":12345678})"},
        MaskCase{"a line cut inside the value", R"(req:[{"tokenIntegracao":"secret-98)",
                 R"(req:[{"tokenIntegracao":"****t-98)"},
        MaskCase{"the token's text outside the member stays", "token secret-9876 inválido",
                 "token secret-9876 inválido"},
        MaskCase{"the member's name as a value is no member",
                 R"({"campo":"tokenIntegracao","v":"secret-9876"})",
                 R"({"campo":"tokenIntegracao","v":"secret-9876"})"},
        MaskCase{"another member ending in the name", R"({"xtokenIntegracao":"secret-9876"})",
                 R"({"xtokenIntegracao":"secret-9876"})"},
        MaskCase{"an empty value", R"({"tokenIntegracao":"","codigoEmpresa":"1"})",
                 R"({"tokenIntegracao":"","codigoEmpresa":"1"})"},
        MaskCase{"no member", "sem token aqui", "sem token aqui"}, MaskCase{"empty text", "", ""}),
    [](const ::testing::TestParamInfo<MaskCase>& row) { return "Case" + std::to_string(row.index); });

}  // namespace
}  // namespace vigilato
