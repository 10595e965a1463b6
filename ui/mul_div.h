#pragma once

#include <cstdint>

namespace ui {

// a × b ÷ c with a 64-bit product, rounded to the nearest integer with halves away from zero.
// Returns −1 when c is 0 or the result lies beyond ±(2^31 − 1), as the platform's routine does.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

}  // namespace ui
