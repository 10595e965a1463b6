/*
 * Pairs the wall clock with a generator built anew per call, so equal seeds give equal numbers.
 */
#include "toneplist/guid_source.h"

#include <ctime>
#include <random>

namespace {
constexpr std::int32_t kRandomRange = 32768;  // the range of the C library's rand()
}

GuidSource SystemGuidSource() {
  GuidSource source;
  source.clockSeconds = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
  source.firstRandom = [](std::uint32_t seed) {
    std::minstd_rand engine(seed);
    // Seed 1 yields 48271, which the remainder reduces to 15503.
    return static_cast<std::int32_t>(engine() % kRandomRange);
  };
  return source;
}
