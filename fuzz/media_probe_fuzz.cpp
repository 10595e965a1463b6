// Probes a media file, as the preview module's Probe does, and checks that what it fills in
// stays within its fields: counts within the tables, texts ended, no negative sizes.
extern "C" {
#include <libavutil/mem.h>
}

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "outside/ffmedia/media_probe.h"
#include "platform/temp_folder.h"

namespace {

template <std::size_t N>
bool Ended(const char (&text)[N]) {
  return std::memchr(text, 0, N) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // FFmpeg's decoders take well over a gigabyte for some files of a few bytes (a WAV header
  // with many channels and a huge block size): a library fault of its own, which would end every
  // run here. Single allocations past this fail in FFmpeg instead, as a read error.
  av_max_alloc(64 << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::TempFolder folder("fuzzprobe");
  // No known extension: the demuxer is chosen by the contents alone.
  const std::string path = folder.path() + "input.media";
  fuzz::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));

  MediaProbeInfo info;
  std::memset(&info, 0x5a, sizeof(info));
  std::string log;
  const bool ok = ffmedia::ProbeMedia(path, &info, &log);
  if (!ok) return 0;
  fuzz::Check(info.videoCount > 0 || info.audioCount > 0, "a probed source has audio or pictures");
  fuzz::Check(info.audioCount >= 0 && info.audioCount <= kMaxProbeAudioStreams,
              "audio count within the table");
  fuzz::Check(info.subtitleCount >= 0 && info.subtitleCount <= kMaxProbeSubtitles,
              "subtitle count within the table");
  fuzz::Check(std::isfinite(info.duration) && info.duration >= 0, "a duration that is a length");
  fuzz::Check(info.width >= 0 && info.height >= 0, "picture sizes are not negative");
  fuzz::Check(Ended(info.videoCodecName), "the codec name is ended");
  for (int i = 0; i < info.audioCount; ++i) {
    const ProbeAudioEntry& audio = info.audio[i];
    fuzz::Check(Ended(audio.language) && Ended(audio.codecName) && Ended(audio.layout),
                "audio texts are ended");
  }
  for (int i = 0; i < info.subtitleCount; ++i)
    fuzz::Check(Ended(info.subtitles[i].text), "subtitle texts are ended");
  return 0;
}
