#pragma once

// For the host's tests: handsetlink's waits (the sync lock's retries and its 3 second hold,
// the notification proxy's retry) go through this clock once it is set with the export
// below, so a test against the simulated phone takes no real time. Not for the programs.

#include <cstdint>

struct HandsetTestClock {
  void* context;
  std::int64_t (*nowSeconds)(void* context);  // seconds, as time() gives them
  void (*sleepMilliseconds)(void* context, std::uint32_t milliseconds);
};

// Export of handsetlink; null goes back to the system clock. The record is copied.
using SetHandsetTestClock_Fn = void (*)(const HandsetTestClock* clock);
inline constexpr char kSetHandsetTestClock[] = "SetHandsetTestClock";
