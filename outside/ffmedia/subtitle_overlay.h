#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "outside/ffmedia/av_handles.h"

namespace ffmedia {

// Picture subtitles (DVD, Blu-ray, DVB) drawn into the pictures of a conversion: the chosen
// subtitle stream is decoded and each picture gets the subtitle shown at its time.
class SubtitleOverlay {
 public:
  // `palette`: the disc's sixteen colours (0x00YYCrCb) when the source is a disc title.
  bool Open(const AVStream* stream, double startTime, const std::vector<std::uint32_t>& palette,
            std::string* error);
  void Decode(const AVPacket* packet, const AVStream* stream);
  // Draws what is shown at `seconds` into `frame` (planar 4:2:0 only); false on failure.
  bool Draw(AVFrame* frame, double seconds);

  bool open() const { return decoder_ != nullptr; }

 private:
  struct Picture {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indexes;
    std::array<std::uint32_t, 256> colours{};  // 0xAARRGGBB
  };
  struct Shown {
    double start = 0, end = 0;
    std::vector<Picture> pictures;
  };

  CodecContextPtr decoder_;
  double startTime_ = 0;
  std::deque<Shown> shown_;
};

// The disc palette as the DVD subtitle decoder's "palette" option ("rrggbb,...").
std::string DiscPaletteOption(const std::vector<std::uint32_t>& palette);

}  // namespace ffmedia
