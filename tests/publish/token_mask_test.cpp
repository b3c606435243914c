#include "publish/token_mask.h"

#include <gtest/gtest.h>

namespace vigilato {
namespace {

TEST(MaskedToken, ShowsOnlyTheLastFourCharacters) {
  EXPECT_EQ(MaskedToken("abcdefgh1234"), "****1234");
  EXPECT_EQ(MaskedToken("abcde"), "****bcde");
  EXPECT_EQ(MaskedToken("tokén-çãoé"), "****çãoé") << "characters, not bytes";
}

TEST(MaskedToken, HidesShortTokensWhole) {
  EXPECT_EQ(MaskedToken("abcd"), "****");
  EXPECT_EQ(MaskedToken("T"), "****");
  EXPECT_EQ(MaskedToken("é"), "****");
}

struct MaskCase {
  std::string text;
  std::string token;
  std::string masked;
};

class MaskToken : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskToken, ReplacesTheTokenWhereverItStands) {
  EXPECT_EQ(vigilato::MaskToken(GetParam().text, GetParam().token), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskToken,
    testing::Values(MaskCase{R"({"tokenIntegracao":"secret-9876"})", "secret-9876",
                             R"({"tokenIntegracao":"****9876"})"},
                    MaskCase{R"([{"t":"secret-9876"},{"t":"secret-9876"}])", "secret-9876",
                             R"([{"t":"****9876"},{"t":"****9876"}])"},
                    MaskCase{"token secret-9876 inválido", "secret-9876", "token ****9876 inválido"},
                    MaskCase{R"({"t":"se\"cret-9876"})", "se\"cret-9876", R"({"t":"****9876"})"},
                    MaskCase{"sem token aqui", "secret-9876", "sem token aqui"},
                    MaskCase{"texto", "", "texto"}, MaskCase{"aaaaaa", "aaaaa", "****aaaaa"}));

}  // namespace
}  // namespace vigilato
