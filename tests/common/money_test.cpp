// Money: the count of ten-thousandths, its plain text and the two roundings.
#include "common/money.h"

#include <gtest/gtest.h>

#include <limits>

namespace vigilato {
namespace {

// The point stands four digits from the right of the count, and a text without decimals drops it.
TEST(Money, PlainTextHasAPointAndNoTrailingZeros) {
  struct Case {
    std::int64_t count;
    const char* text;
  };
  // 54900 gives 5.4900 and loses two zeros, 70000 loses the point as well, and 10 keeps its
  // leading zeros as 0.001. The smallest int64 has no positive counterpart, so simply negating it
  // before printing would overflow.
  const Case cases[] = {
      {54900, "5.49"},
      {70000, "7"},
      {0, "0"},
      {1, "0.0001"},
      {-1, "-0.0001"},
      {-54900, "-5.49"},
      {12345678, "1234.5678"},
      {10, "0.001"},
      {std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"},
      {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToPlainText(Money::FromCount(c.count)), c.text) << c.count;
}

TEST(Money, DatabaseDoublesRoundToTheNearestCountHalvesAwayFromZero) {
  struct Case {
    double amount;
    std::int64_t count;
  };
  // 0.03125 gives 312.5, which goes to 313, and its negative to -313. Amounts past the range of
  // int64, such as 1e30, stop at its limits.
  const Case cases[] = {
      // 1/32, 3/32 and 5/32 are exact binary fractions, so ten thousand times them are exact halves.
      {0.03125, 313},
      {0.09375, 938},
      {0.15625, 1563},
      {-0.03125, -313},
      {5.49, 54900},
      {4.8999999999, 49000},
      {1.23456, 12346},
      {0.0, 0},
      {-5.49, -54900},
      {1e30, std::numeric_limits<std::int64_t>::max()},
      {-1e30, std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(Money::FromDouble(c.amount).ten_thousandths, c.count) << c.amount;
}

TEST(Money, ReplyNumbersRoundHalvesToEven) {
  struct Case {
    double amount;
    std::int64_t count;
  };
  // Only halves tell this rounding from the other: 312.5 goes to 312, but 937.5 goes to 938 under
  // both because 938 is even.
  const Case cases[] = {
      {0.03125, 312},   {0.09375, 938}, {0.15625, 1562},  {-0.03125, -312},
      {-0.09375, -938}, {5.49, 54900},  {1.23456, 12346}, {5.490049, 54900},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Money::FromDoubleTiesToEven(c.amount).ten_thousandths, c.count) << c.amount;
}

TEST(Money, NotANumberIsZero) {
  // Converting NaN to an integer is undefined in C++, so it needs an answer of its own.
  EXPECT_TRUE(Money::FromDouble(std::numeric_limits<double>::quiet_NaN()).IsZero());
  EXPECT_TRUE(Money::FromDoubleTiesToEven(std::numeric_limits<double>::quiet_NaN()).IsZero());
}

TEST(Money, ComparesExactlyInCounts) {
  EXPECT_EQ(Money::FromDouble(5.4900), Money::FromCount(54900));
  EXPECT_LT(Money::FromCount(54900), Money::FromCount(54901));
  EXPECT_DOUBLE_EQ(Money::FromCount(54900).ToDouble(), 5.49);
}

}  // namespace
}  // namespace vigilato
