#pragma once

#include <cstdint>
#include <string>

// Whether the encoder takes this audio bit rate (bit/s); `message` says why not.
bool CheckAudioBitrate(const std::u16string& codec, std::int32_t sampleRate, std::int32_t channels,
                       std::int32_t bitrate, std::u16string& message);
