#pragma once

#include <string>
#include <vector>

#include "plug/ff_media_records.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace fixtures {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::Run;

// Media made once per test program with the ffmpeg command and dvdauthor, in a private
// temporary folder removed at the end.
struct Media {
  std::string folder;
  std::string tone10Mp3;  // 10 s, 44.1 kHz stereo MP3, 440 Hz
  std::string clip4Mp4;   // 4 s, 320x240 25 fps MPEG-4 video with AAC sound
  std::string halvesMp4;  // 2 s, 320x240: top half white, bottom half black, with sound
  std::string videoOnlyMp4;
  std::string lateSoundMp4;   // 3 s of pictures; the sound starts at 0.5 s
  std::string nineSoundsMka;  // nine sound streams: more than a probe record holds
  std::string short09Wav;     // 0.9 s
  std::string exact1Wav;      // 1.0 s
  std::string corruptMp3;
  std::string truncatedMp4;  // the first 20000 bytes of a file whose index lies at its end
  std::string taggedFlac;    // 2 s FLAC with title, artist, album, genre and track tags
  std::string taggedOgg;     // 2 s Ogg Vorbis with the same tags (kept on its stream)
  std::string h264Yuv444;    // 1 s, 320x240 H.264 in 4:4:4 (High 4:4:4 Predictive) with AAC sound
  std::string h264Yuv422;    // 1 s, 320x240 H.264 in 4:2:2 (High 4:2:2) with AAC sound
  std::string h264High;      // 1 s, 320x240 H.264 High in 4:2:0 with B-frames, AAC sound
  std::string wideWhiteMp4;  // 1 s, 640x360 (16:9) white pictures with sound
  std::string dvd;           // VIDEO_TS folder: title 1 of 6 s in chapters at 0, 2, 4 s; title 2 of 4 s
};

const Media& GetMedia();

// A conversion input as the list model builds it from a probe.
CIInput MakeInput(const std::string& path, const MediaProbeInfo& probe, double start, double length);

// A task output with a profile's values.
TaskOutput MakeOutput(const std::string& path, const char* format, int audioOnly, const char* videoCodec,
                      int width, int height, int frameRate, int videoBitRate, const char* audioCodec,
                      int sampleRate, int channels, int audioBitRate, const char* extra = "");
// The ringtone profile: ".m4r", "ipod", AAC ("libfaac"), 44100 Hz, 64 kbit/s, 2 channels.
TaskOutput MakeRingtoneOutput(const std::string& path);

}  // namespace fixtures
