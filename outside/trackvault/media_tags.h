#pragma once

#include <cstdint>
#include <string>

namespace trackvault {

// What a media file says about itself, for the database entry of an added file.
struct MediaTags {
  std::string title, artist, album, genre, composer;
  std::int32_t trackNumber = 0;
  std::int32_t year = 0;
  std::uint32_t durationMs = 0;
  std::uint32_t bitrateKbps = 0;
  std::uint32_t sampleRate = 0;
  bool hasVideo = false;
  bool readable = false;  // false when the file could not be opened as media
};

// Reads the tags of a local file (never anything but a local file).
MediaTags ReadMediaTags(const std::string& path);

}  // namespace trackvault
