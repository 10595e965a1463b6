/*
 * Converts decoded frames to one chosen output through libswresample. SetOutput comes first;
 * Follow must then succeed for a frame before Slice picks its planes and Convert runs them.
 * Changing the output drops the context, so Follow has to build it again.
 */
#include "outside/ffmedia/audio_resampler.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace ffmedia {

AudioResampler::~AudioResampler() {
  FreeOutput();
  av_channel_layout_uninit(&inputLayout_);
  av_channel_layout_uninit(&outputLayout_);
}

void AudioResampler::FreeOutput() {
  if (!output_.empty()) av_freep(&output_[0]);
  output_.clear();
  outputCapacity_ = 0;
}

void AudioResampler::SetOutput(const AVChannelLayout& layout, AVSampleFormat format, int rate) {
  context_.reset();
  // Plane count and size depend on the layout and format, so the old buffer cannot serve the new
  // output.
  FreeOutput();
  av_channel_layout_uninit(&outputLayout_);
  av_channel_layout_copy(&outputLayout_, &layout);
  outputFormat_ = format;
  outputRate_ = rate;
}

bool AudioResampler::Follow(const AVFrame* frame, int rate) {
  AVChannelLayout layout{};
  if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && frame->ch_layout.nb_channels > 0)
    av_channel_layout_copy(&layout, &frame->ch_layout);
  else
    av_channel_layout_default(&layout, frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 2);
  if (context_ && inputRate_ == rate && inputFormat_ == frame->format &&
      av_channel_layout_compare(&inputLayout_, &layout) == 0) {
    av_channel_layout_uninit(&layout);
    return true;
  }
  SwrContext* swr = nullptr;
  int result = swr_alloc_set_opts2(&swr, &outputLayout_, outputFormat_, outputRate_, &layout,
                                   static_cast<AVSampleFormat>(frame->format), rate, 0, nullptr);
  if (result < 0 || swr_init(swr) < 0) {
    swr_free(&swr);
    av_channel_layout_uninit(&layout);
    return false;
  }
  // The old context is replaced only once the new one is initialised; samples it still buffered go
  // with it.
  context_.reset(swr);
  av_channel_layout_uninit(&inputLayout_);
  inputLayout_ = layout;  // taken over: nothing of `layout` is freed here
  inputRate_ = rate;
  inputFormat_ = frame->format;
  return true;
}

bool AudioResampler::Slice(const AVFrame* frame, int skip, InputPlanes* planes) const {
  planes->fill(nullptr);
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const int channels = inputChannels();
  const int bytes = av_get_bytes_per_sample(format);
  // Planar samples advance per channel, packed ones for all channels together: skipping 100
  // samples of 16-bit stereo moves each planar pointer 200 bytes, the packed one 400.
  if (av_sample_fmt_is_planar(format)) {
    if (channels > AV_NUM_DATA_POINTERS) return false;
    for (int c = 0; c < channels; ++c) (*planes)[c] = frame->extended_data[c] + skip * bytes;
  } else {
    (*planes)[0] = frame->extended_data[0] + skip * bytes * channels;
  }
  return true;
}

int AudioResampler::Convert(const std::uint8_t** planes, int samples) {
  // An upper bound that includes samples the context still buffers, so one call can take all the
  // output.
  const int capacity = swr_get_out_samples(context_.get(), samples);
  if (capacity <= 0) return 0;
  if (capacity > outputCapacity_) {
    FreeOutput();
    const int channels = outputLayout_.nb_channels;
    output_.assign(static_cast<std::size_t>(std::max(channels, 1)), nullptr);
    if (av_samples_alloc(output_.data(), nullptr, channels, capacity, outputFormat_, 0) < 0) {
      // The vector owns no block here; cleared, with the capacity already 0, it makes the next
      // call allocate afresh.
      output_.clear();
      return AVERROR(ENOMEM);
    }
    outputCapacity_ = capacity;
  }
  return swr_convert(context_.get(), output_.data(), capacity, planes, samples);
}

}  // namespace ffmedia
