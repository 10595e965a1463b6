#pragma once

#include <cstdint>

#include "tone/spectrum/spectrum_format.h"

// Bands and colour of the main window's spectrum display.
inline constexpr std::int32_t kSpectrumBands = 31;
inline constexpr std::uint32_t kSpectrumBarColour = 16774287;  // red 143, green 244, blue 255

// The spectrum's sound format from what the preview reports: channels, rate and bits per
// sample. False, with `format` untouched, unless all three are positive and the byte counts
// fit the record.
bool MakeSpectrumFormat(std::int32_t channels, std::int32_t sampleRate, std::int32_t bitsPerSample,
                        SpectrumFormat& format);
