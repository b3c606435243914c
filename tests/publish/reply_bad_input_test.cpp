// Replies a broken or hostile service could send: each is read into a list or refused with
// AbastixError, never anything else, and what is read keeps to the reading rules.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "publish/abastix_error.h"
#include "publish/abastix_messages.h"

namespace vigilato {
namespace {

// A row of the table: a reply and what reading it must give. Whether `count` is set decides which
// of the two outcomes the test demands.
struct BadReplyCase {
  const char* name;
  std::string reply;
  // The entries read and the first one's price and description; nothing when the reply is refused.
  std::optional<std::size_t> count;
  Money first_valor{};
  std::string first_descricao;
};

// Leaving `count` empty is what marks a refusal; the price and description are fillers that the
// test never compares for such a row.
BadReplyCase Refused(const char* name, std::string reply) {
  return {name, std::move(reply), std::nullopt, {}, {}};
}

// The defaults are expectations too: a row that gives no price or description requires the first
// entry to have a zero price and an empty description. That is how the price text "NaN" is checked
// to read as zero.
BadReplyCase Read(const char* name, std::string reply, std::size_t count, Money first_valor = {},
                  std::string first_descricao = {}) {
  return {name, std::move(reply), count, first_valor, std::move(first_descricao)};
}

// Money counts ten-thousandths, so a price of 1 is expected as 10000, and 0.00005 is half a count,
// which rounds to the even neighbour 0. Strings holding a NUL get an explicit length, since
// construction from the literal alone would stop there. In the 256-deep row the outermost bracket
// is the list and all the rest is one entry, hence a count of 1.
std::vector<BadReplyCase> BadReplyCases() {
  constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMinCount = std::numeric_limits<std::int64_t>::min();
  // The brackets balance, so the depth and not broken syntax is the ground for refusal.
  const std::string deep = std::string(50000, '[') + std::string(50000, ']');
  return {
      Refused("a number too large for a double", "[1e400]"),
      Refused("a price too large for a double", R"([{"valor":-1e999}])"),
      Read("a price too large for money saturates", R"([{"valor":1e300}])", 1, Money::FromCount(kMaxCount)),
      Read("a negative price too large for money saturates", R"([{"valor":"-1e300"}])", 1,
           Money::FromCount(kMinCount)),
      Read("a price text that is no number", R"([{"valor":"NaN"},{"valor":"1,5"}])", 2),
      Read("a price of half a ten-thousandth rounds to even", R"([{"valor":0.00005}])", 1),
      Refused("a lone surrogate escape", R"([{"descricaoProduto":"a\ud800b"}])"),
      Read("an escaped NUL character is kept", R"([{"descricaoProduto":"a\u0000b"}])", 1, Money{},
           std::string("a\0b", 3)),
      Read("malformed UTF-8 becomes the replacement character", "[{\"descricaoProduto\":\"a\xC3\x28\xFF\"}]",
           1, Money{}, "a\xEF\xBF\xBD(\xEF\xBF\xBD"),
      Read("a NUL byte ends the reply", std::string("[{\"valor\":1}]\0[", 14), 1, Money::FromCount(10000)),
      Refused("text after the list", "[] []"),
      Read("a byte-order mark is passed over", "\xEF\xBB\xBF[{\"valor\":1}]", 1, Money::FromCount(10000)),
      Refused("an HTML error page", "<html><body>502 Bad Gateway</body></html>"),
      Refused("a truncated list", R"([{"valor":1.5},{"valor":)"),
      Refused("lists nested fifty thousand deep", deep),
      Refused("an object nested fifty thousand deep in an entry", "[{\"a\":" + deep + "}]"),
      Read("nesting as deep as a reply may go", std::string(256, '[') + std::string(256, ']'), 1),
      Read("brackets inside texts do not count",
           "[{\"descricaoProduto\":\"" + std::string(1000, '[') + "\\\"\"}]", 1, Money{},
           std::string(1000, '[') + "\""),
      Read("ten megabytes of blanks around the list",
           std::string(5 << 20, ' ') + "[{\"valor\":2}]" + std::string(5 << 20, '\n'), 1,
           Money::FromCount(20000)),
      Read("duplicate members: the last wins", R"([{"valor":1,"valor":3}])", 1, Money::FromCount(30000)),
  };
}

TEST(ReplyBadInput, EachReplyIsReadOrRefusedWithTheServiceError) {
  for (const BadReplyCase& bad : BadReplyCases()) {
    SCOPED_TRACE(bad.name);
    TListaProdutoResponse lista;
    try {
      CarregaListaProdutoResponse(bad.reply, lista);
    } catch (const AbastixError& error) {
      EXPECT_FALSE(bad.count.has_value()) << error.what();
      continue;
    } catch (const std::exception& error) {
      ADD_FAILURE() << "not the service's error: " << error.what();
      continue;
    }
    // ASSERT ends the whole test, which guards the dereference of `count` below; the size check in
    // turn guards GetItem(0), as every row that is read expects at least one entry.
    ASSERT_TRUE(bad.count.has_value());
    ASSERT_EQ(lista.Count(), *bad.count);
    EXPECT_EQ(lista.GetItem(0).valor(), bad.first_valor);
    EXPECT_EQ(lista.GetItem(0).descricaoProduto(), bad.first_descricao);
  }
}

}  // namespace
}  // namespace vigilato
