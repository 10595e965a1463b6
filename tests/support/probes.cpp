/*
 * Fills in probe records that start out value-initialised; DvdTitleProbe takes PictureProbe's
 * record and adds sound to it.
 */
#include "tests/support/probes.h"

#include <cstring>

namespace testsupport {

MediaProbeInfo SoundProbe(const char* codec, double seconds, int streams) {
  MediaProbeInfo probe{};
  probe.duration = seconds;
  probe.audioCount = streams;
  // `streams` must fit the record's audio array, as the loop runs on it unchecked.
  for (int i = 0; i < streams; ++i) {
    probe.audio[i].id = 0x100 + i;
    probe.audio[i].channels = 2;
    probe.audio[i].sampleRate = 44100;
    // Stopping one byte short keeps the field's final zero, so an overlong name is cut but still
    // terminated.
    std::strncpy(probe.audio[i].codecName, codec, sizeof probe.audio[i].codecName - 1);
  }
  probe.audioBitRate = 128000;
  return probe;
}

MediaProbeInfo PictureProbe(double seconds, int width, int height) {
  MediaProbeInfo probe{};
  probe.duration = seconds;
  probe.videoCount = 1;
  probe.width = width;
  probe.height = height;
  return probe;
}

MediaProbeInfo DvdTitleProbe(double seconds, int channels) {
  MediaProbeInfo probe = PictureProbe(seconds, 720, 576);
  probe.audioCount = 1;
  probe.audio[0].id = 0x80;
  probe.audio[0].channels = channels;
  return probe;
}

}  // namespace testsupport
