#pragma once

#include "plug/ff_media_records.h"

namespace testsupport {

// What a stand-in probe answers for media made up by a test.

// `streams` stereo 44100 Hz sound streams of `codec` (ids 0x100, 0x101, ...) at 128 kbit/s,
// lasting `seconds`; no picture.
MediaProbeInfo SoundProbe(const char* codec, double seconds, int streams = 1);
// A picture of width x height lasting `seconds`; no sound.
MediaProbeInfo PictureProbe(double seconds, int width, int height);
// A DVD title as the disc module lists it: a PAL picture and one sound stream (id 0x80) of
// `channels`.
MediaProbeInfo DvdTitleProbe(double seconds, int channels);

}  // namespace testsupport
