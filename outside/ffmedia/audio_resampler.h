#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "outside/ffmedia/av_handles.h"

namespace ffmedia {

// Decoded sound into one fixed output (layout, sample format, rate), as the converter and the
// preview both need it: the context follows the frames and is built again only when their rate,
// sample format or channel layout changes. The converted samples stay in a buffer of its own,
// which grows as needed and is reused.
class AudioResampler {
 public:
  // The input planes of one frame; a frame with more planes than this is refused.
  using InputPlanes = std::array<const std::uint8_t*, AV_NUM_DATA_POINTERS>;

  AudioResampler() = default;
  ~AudioResampler();
  AudioResampler(const AudioResampler&) = delete;
  AudioResampler& operator=(const AudioResampler&) = delete;

  // The output of every conversion; drops the current context.
  void SetOutput(const AVChannelLayout& layout, AVSampleFormat format, int rate);
  // Ready for `frame`, whose samples run at `rate`. A frame without a layout of its own counts
  // as the default layout of its channel count (stereo when it has none). False when the
  // context cannot be set up; the one before stays.
  bool Follow(const AVFrame* frame, int rate);
  bool ready() const { return context_ != nullptr; }
  // Channels of the input the context was last built for.
  int inputChannels() const { return inputLayout_.nb_channels; }

  // The planes of `frame` from sample `skip` on, for the input the context follows. False
  // when a planar frame has more channels than InputPlanes holds.
  bool Slice(const AVFrame* frame, int skip, InputPlanes* planes) const;
  // Converts `samples` of `planes` (null and 0: what the context still holds) into output().
  // Returns the samples converted (0 when none are due), or a negative FFmpeg code:
  // AVERROR(ENOMEM) when the output buffer cannot be had.
  int Convert(const std::uint8_t** planes, int samples);
  // The output planes (one for a packed format); valid until the next Convert.
  std::uint8_t* const* output() const { return output_.data(); }

 private:
  void FreeOutput();

  SwrPtr context_;
  AVChannelLayout inputLayout_{};
  int inputRate_ = 0;
  int inputFormat_ = -1;
  AVChannelLayout outputLayout_{};
  AVSampleFormat outputFormat_ = AV_SAMPLE_FMT_NONE;
  int outputRate_ = 0;
  std::vector<std::uint8_t*> output_;  // av_samples_alloc's planes, one block from output_[0]
  int outputCapacity_ = 0;             // samples per plane that output_ holds
};

}  // namespace ffmedia
