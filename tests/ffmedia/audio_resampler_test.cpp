#include "outside/ffmedia/audio_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

using ffmedia::AudioResampler;
using ffmedia::FramePtr;

// A frame of `samples` in `format`, its default layout of `channels`; sample i of channel c
// holds `value(i, c)` (in [-1, 1], scaled for the integer formats).
template <typename Value>
FramePtr MakeSound(AVSampleFormat format, int channels, int rate, int samples, Value value) {
  FramePtr frame = ffmedia::MakeFrame();
  frame->format = format;
  frame->sample_rate = rate;
  frame->nb_samples = samples;
  av_channel_layout_default(&frame->ch_layout, channels);
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  const bool planar = av_sample_fmt_is_planar(format);
  for (int c = 0; c < channels; ++c) {
    for (int i = 0; i < samples; ++i) {
      const double v = value(i, c);
      if (format == AV_SAMPLE_FMT_S16 || format == AV_SAMPLE_FMT_S16P) {
        auto* data = reinterpret_cast<std::int16_t*>(frame->extended_data[planar ? c : 0]);
        data[planar ? i : i * channels + c] = static_cast<std::int16_t>(std::lround(v * 32767));
      } else {
        auto* data = reinterpret_cast<float*>(frame->extended_data[planar ? c : 0]);
        data[planar ? i : i * channels + c] = static_cast<float>(v);
      }
    }
  }
  return frame;
}

// A resampler into 16-bit stereo, the preview's output.
void ToStereoS16(AudioResampler* resampler, int rate) {
  AVChannelLayout stereo{};
  av_channel_layout_default(&stereo, 2);
  resampler->SetOutput(stereo, AV_SAMPLE_FMT_S16, rate);
  av_channel_layout_uninit(&stereo);
}

double Ramp(int i, int c) { return (c == 0 ? 1 : -1) * (i % 1000) / 1000.0; }

// Slicing from `skip` on hands the resampler exactly the samples from there, packed or planar.
TEST(AudioResampler, ConvertsTheSamplesFromTheSkippedPositionOn) {
  struct Case {
    const char* name;
    AVSampleFormat format;
    int tolerance;  // in 16-bit steps: the float formats round
  };
  const Case cases[] = {
      {"packed 16-bit", AV_SAMPLE_FMT_S16, 0},
      {"planar 16-bit", AV_SAMPLE_FMT_S16P, 0},
      {"planar float", AV_SAMPLE_FMT_FLTP, 1},
      {"packed float", AV_SAMPLE_FMT_FLT, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioResampler resampler;
    ToStereoS16(&resampler, 44100);
    FramePtr frame = MakeSound(c.format, 2, 44100, 1024, Ramp);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(resampler.Follow(frame.get(), 44100));
    EXPECT_TRUE(resampler.ready());
    EXPECT_EQ(resampler.inputChannels(), 2);
    constexpr int kSkip = 100;
    AudioResampler::InputPlanes planes;
    ASSERT_TRUE(resampler.Slice(frame.get(), kSkip, &planes));
    const int got = resampler.Convert(planes.data(), 1024 - kSkip);
    ASSERT_EQ(got, 1024 - kSkip) << "same rate and layout: every sample comes out at once";
    const auto* out = reinterpret_cast<const std::int16_t*>(resampler.output()[0]);
    for (int i : {0, 1, 500, got - 1}) {
      EXPECT_NEAR(out[2 * i], std::lround(Ramp(i + kSkip, 0) * 32767), c.tolerance) << "left, sample " << i;
      EXPECT_NEAR(out[2 * i + 1], std::lround(Ramp(i + kSkip, 1) * 32767), c.tolerance)
          << "right, sample " << i;
    }
  }
}

// Frames of one format share one context: what it holds back between frames is not lost, so
// the samples of a run of frames plus the flush are the run's length at the new rate.
TEST(AudioResampler, KeepsItsContextWhileTheFormatStaysAndFlushesTheRest) {
  AudioResampler resampler;
  ToStereoS16(&resampler, 48000);
  constexpr int kFrames = 10, kSamples = 1152;
  std::int64_t total = 0;
  for (int n = 0; n < kFrames; ++n) {
    FramePtr frame = MakeSound(AV_SAMPLE_FMT_FLTP, 2, 44100, kSamples,
                               [&](int i, int) { return 0.5 * std::sin((n * kSamples + i) * 0.05); });
    ASSERT_TRUE(resampler.Follow(frame.get(), 44100));
    AudioResampler::InputPlanes planes;
    ASSERT_TRUE(resampler.Slice(frame.get(), 0, &planes));
    const int got = resampler.Convert(planes.data(), kSamples);
    ASSERT_GE(got, 0);
    total += got;
  }
  int flushed = 0;
  while ((flushed = resampler.Convert(nullptr, 0)) > 0) total += flushed;
  EXPECT_GE(flushed, 0);
  EXPECT_NEAR(double(total), kFrames * kSamples * 48000.0 / 44100, 2);
}

// A new rate, format or layout builds a new context: the same constant sound in another format
// comes out as the same samples.
TEST(AudioResampler, FollowsAChangeOfFormat) {
  AudioResampler resampler;
  ToStereoS16(&resampler, 48000);
  struct Case {
    const char* name;
    AVSampleFormat format;
    int channels, rate;
  };
  const Case cases[] = {
      {"16-bit stereo at 48 kHz", AV_SAMPLE_FMT_S16, 2, 48000},
      {"float mono at 48 kHz", AV_SAMPLE_FMT_FLTP, 1, 48000},
      {"16-bit planar stereo at 32 kHz", AV_SAMPLE_FMT_S16P, 2, 32000},
      {"float 5.1 at 48 kHz", AV_SAMPLE_FMT_FLT, 6, 48000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramePtr frame = MakeSound(c.format, c.channels, c.rate, 4800, [](int, int) { return 0.25; });
    ASSERT_TRUE(resampler.Follow(frame.get(), c.rate));
    EXPECT_EQ(resampler.inputChannels(), c.channels);
    AudioResampler::InputPlanes planes;
    ASSERT_TRUE(resampler.Slice(frame.get(), 0, &planes));
    const int got = resampler.Convert(planes.data(), 4800);
    ASSERT_GT(got, 1000);
    const auto* out = reinterpret_cast<const std::int16_t*>(resampler.output()[0]);
    // Well inside the frame, past the filter's start: a steady level on both sides.
    const std::int16_t left = out[2 * (got / 2)], right = out[2 * (got / 2) + 1];
    EXPECT_GT(left, 0);
    EXPECT_EQ(left, right);
    if (c.channels == 2) {  // mono and 5.1 are mixed at other levels
      EXPECT_NEAR(left, 0.25 * 32767, 2);
    }
    while (resampler.Convert(nullptr, 0) > 0) {
    }
  }
}

TEST(AudioResampler, AFrameWithoutALayoutCountsAsItsDefaultOrStereo) {
  struct Case {
    const char* name;
    int channels;  // the frame's count, with no order
    int counted;
  };
  const Case cases[] = {{"no channels at all", 0, 2}, {"one channel", 1, 1}, {"six channels", 6, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioResampler resampler;
    ToStereoS16(&resampler, 44100);
    FramePtr frame =
        MakeSound(AV_SAMPLE_FMT_FLTP, std::max(c.channels, 2), 44100, 256, [](int, int) { return 0.1; });
    av_channel_layout_uninit(&frame->ch_layout);
    frame->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    frame->ch_layout.nb_channels = c.channels;
    ASSERT_TRUE(resampler.Follow(frame.get(), 44100));
    EXPECT_EQ(resampler.inputChannels(), c.counted);
  }
}

TEST(AudioResampler, RefusesMorePlanesThanAFrameHolds) {
  AudioResampler resampler;
  AVChannelLayout nine{};
  av_channel_layout_default(&nine, 9);
  resampler.SetOutput(nine, AV_SAMPLE_FMT_FLTP, 48000);
  av_channel_layout_uninit(&nine);
  FramePtr frame = MakeSound(AV_SAMPLE_FMT_FLTP, 9, 48000, 256, [](int, int) { return 0.1; });
  ASSERT_TRUE(resampler.Follow(frame.get(), 48000));
  AudioResampler::InputPlanes planes;
  EXPECT_FALSE(resampler.Slice(frame.get(), 0, &planes));
}

TEST(AudioResampler, AFailedSetUpKeepsTheContextBefore) {
  AudioResampler resampler;
  ToStereoS16(&resampler, 44100);
  FramePtr good = MakeSound(AV_SAMPLE_FMT_S16, 2, 44100, 256, [](int, int) { return 0.1; });
  ASSERT_TRUE(resampler.Follow(good.get(), 44100));
  FramePtr bad = MakeSound(AV_SAMPLE_FMT_S16, 1, 44100, 256, [](int, int) { return 0.1; });
  bad->format = AV_SAMPLE_FMT_NONE;
  EXPECT_FALSE(resampler.Follow(bad.get(), 44100));
  EXPECT_TRUE(resampler.ready());
  EXPECT_EQ(resampler.inputChannels(), 2);
  AudioResampler::InputPlanes planes;
  ASSERT_TRUE(resampler.Slice(good.get(), 0, &planes));
  EXPECT_EQ(resampler.Convert(planes.data(), 256), 256);
}

}  // namespace
