#include "ui/mul_div.h"

#include <limits>

namespace ui {

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  std::int64_t product = static_cast<std::int64_t>(a) * b;
  bool negative = (product < 0) != (c < 0);
  // |product| fits in 63 bits (at most 2^62), so adding half of |c| cannot overflow.
  std::uint64_t p = product < 0 ? static_cast<std::uint64_t>(-product) : static_cast<std::uint64_t>(product);
  std::uint64_t d =
      c < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(c)) : static_cast<std::uint64_t>(c);
  std::uint64_t q = (p + d / 2) / d;
  // Results beyond ±(2^31 − 1) count as overflow, the most negative value included.
  if (q > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return -1;
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(q)) : static_cast<std::int32_t>(q);
}

}  // namespace ui
