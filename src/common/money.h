// Money: a fixed-point value with four decimal places, held as a signed count of ten-thousandths.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace vigilato {

struct Money {
  std::int64_t ten_thousandths = 0;

  static constexpr std::int64_t kScale = 10000;

  static constexpr Money FromCount(std::int64_t count) { return Money{count}; }
  // Nearest count, halves away from zero (database values: a double off by rounding noise).
  static Money FromDouble(double amount);
  // Nearest count, halves to even (values read from the price service's replies).
  static Money FromDoubleTiesToEven(double amount);

  double ToDouble() const { return static_cast<double>(ten_thousandths) / kScale; }
  bool IsZero() const { return ten_thousandths == 0; }

  friend constexpr auto operator<=>(const Money&, const Money&) = default;
};

// The amount with a point as decimal separator and no trailing zeros: 5.49, 7, 0, -0.0001.
std::string ToPlainText(Money value);

}  // namespace vigilato
