#pragma once

#include <cstdint>
#include <functional>

// Where new ringtone ids come from: the clock seeds a generator whose first number (0 to
// 32767) starts the search for a free id. Tests inject both.
struct GuidSource {
  std::function<std::int64_t()> clockSeconds;
  std::function<std::int32_t(std::uint32_t seed)> firstRandom;
};

// The wall clock in seconds and a private generator: the C library's shared one is left to
// whoever else uses it.
GuidSource SystemGuidSource();
