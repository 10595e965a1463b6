#include "courier/jobs/helpers/audio_bitrate_check.h"

#include <cstdio>

#include "platform/text.h"

namespace {

std::u16string Format(const char* format, int value) {
  char text[96];
  std::snprintf(text, sizeof text, format, value);
  return platform::Utf8ToUtf16(text);
}

}  // namespace

bool CheckAudioBitrate(const std::u16string& codec, std::int32_t sampleRate, std::int32_t channels,
                       std::int32_t bitrate, std::u16string& message) {
  constexpr const char* kLarger = "Audio Bitrate is larger than %d kbps.";
  constexpr const char* kSmaller = "Audio Bitrate is smaller than %d kbps.";
  constexpr const char16_t* kMultiples = u"Audio Bitrate must be multiples of 16.";
  if (codec == u"libfaac") {
    struct Limit {
      std::int32_t rate, perChannel;
    };
    static const Limit kLimits[] = {{16000, 96}, {22050, 132}, {32000, 192}, {44100, 264}, {48000, 288}};
    // Without a channel count the limit of one channel applies; nothing is divided by 0.
    const std::int32_t count = channels > 0 ? channels : 1;
    for (const Limit& limit : kLimits) {
      if (limit.rate != sampleRate) continue;
      if (bitrate / count > limit.perChannel * 1000) {
        message = Format(kLarger, count * limit.perChannel);
        return false;
      }
      return true;
    }
    return true;
  }
  if (codec == u"ac3") {
    std::int32_t low = 0, high = 0;
    if (sampleRate == 16000 || sampleRate == 22050) {
      low = 16, high = 224;
    } else if (sampleRate == 32000 || sampleRate == 44100 || sampleRate == 48000) {
      low = 32, high = 448;
    } else {
      return true;
    }
    if (bitrate > high * 1000) {
      message = Format(kLarger, high);
      return false;
    }
    if (bitrate < low * 1000) {
      message = Format(kSmaller, low);
      return false;
    }
    return true;
  }
  if (codec == u"mp2") {
    if (sampleRate == 16000 || sampleRate == 22050) {
      if ((bitrate < 64000 && bitrate % 8000 != 0) || (bitrate >= 64000 && bitrate % 16000 != 0)) {
        message = kMultiples;
        return false;
      }
      if (bitrate > 160000) {
        message = Format(kLarger, 160);
        return false;
      }
      if (bitrate < 8000) {
        message = Format(kSmaller, 8);
        return false;
      }
    } else if (sampleRate == 32000 || sampleRate == 44100 || sampleRate == 48000) {
      if (bitrate % 16000 != 0) {
        message = kMultiples;
        return false;
      }
      if (bitrate > 384000) {
        message = Format(kLarger, 384);
        return false;
      }
      if (bitrate < 32000) {
        message = Format(kSmaller, 32);
        return false;
      }
    }
  }
  return true;
}
