#pragma once

#include <cstddef>
#include <cstdint>

// The sound format handed to the spectrum: seven 32-bit values in this order.
#pragma pack(push, 4)
struct SpectrumFormat {
  std::int32_t channels;
  std::int32_t sampleRate;
  std::int32_t bytesPerSecond;
  std::int32_t blockAlign;  // bytes per sample frame
  std::int32_t bitsPerSample;
  std::int32_t reserved;    // 0
  std::int32_t queueBytes;  // size of the sample queue
};
#pragma pack(pop)

static_assert(sizeof(SpectrumFormat) == 28);
static_assert(offsetof(SpectrumFormat, queueBytes) == 24);
