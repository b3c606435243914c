#include "common/money.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace vigilato {
namespace {

// Doubles beyond this many ten-thousandths do not fit the count; they saturate instead of overflowing.
constexpr double kLimit = 9.2e18;

std::int64_t Saturate(double count) {
  if (std::isnan(count)) return 0;
  if (count >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (count <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(count);
}

}  // namespace

Money Money::FromDouble(double amount) { return Money{Saturate(std::round(amount * kScale))}; }

Money Money::FromDoubleTiesToEven(double amount) {
  return Money{Saturate(std::nearbyint(amount * kScale))};  // default rounding mode: ties to even
}

std::string ToPlainText(Money value) {
  const std::int64_t count = value.ten_thousandths;
  const std::uint64_t magnitude =
      count < 0 ? static_cast<std::uint64_t>(-(count + 1)) + 1 : static_cast<std::uint64_t>(count);
  // The sign is appended rather than put before the digits with `"-" + digits`: at -O3, GCC 12 warns
  // falsely (-Wrestrict) about the insertion at the front that this inlines.
  std::string text = count < 0 ? "-" : "";
  text += std::to_string(magnitude / Money::kScale);
  std::string fraction = std::to_string(magnitude % Money::kScale);
  fraction.insert(0, 4 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

}  // namespace vigilato
