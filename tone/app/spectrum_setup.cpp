/*
 * Derives a sound format's byte sizes from channels, rate and sample width, and fills the record
 * once they pass the checks.
 */
#include "tone/app/spectrum_setup.h"

#include <limits>

bool MakeSpectrumFormat(std::int32_t channels, std::int32_t sampleRate, std::int32_t bitsPerSample,
                        SpectrumFormat& format) {
  if (channels <= 0 || sampleRate <= 0 || bitsPerSample <= 0) return false;
  const std::int64_t blockAlign = static_cast<std::int64_t>(channels) * (bitsPerSample / 8);
  const std::int64_t bytesPerSecond = static_cast<std::int64_t>(sampleRate) * blockAlign;
  // Under 8 bits the division above gives 0 and the format is refused; 2 channels of 16 bits at
  // 44100 give 4 and 176400.
  if (blockAlign <= 0 || bytesPerSecond > std::numeric_limits<std::int32_t>::max()) return false;
  format.channels = channels;
  format.sampleRate = sampleRate;
  format.bytesPerSecond = static_cast<std::int32_t>(bytesPerSecond);
  format.blockAlign = static_cast<std::int32_t>(blockAlign);
  format.bitsPerSample = bitsPerSample;
  format.reserved = 0;
  format.queueBytes = format.bytesPerSecond;  // one second of sound
  return true;
}
