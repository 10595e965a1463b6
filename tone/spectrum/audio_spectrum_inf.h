#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "tone/spectrum/cache_queue_imp.h"
#include "tone/spectrum/fft_encapsulate_imp.h"
#include "tone/spectrum/i_audio_spectrum.h"

// The power of two nearest to a (the lower one on a tie); 0 for a below 1.
std::int64_t NearestPowerOfTwo(std::int64_t a);

// The spectrum object: decoded sound goes into a ring of one queue size, and each display
// tick takes one frame from it, transforms it and reduces it to bands.
class AudioSpectrumInf : public IAudioSpectrum {
 public:
  AudioSpectrumInf();
  ~AudioSpectrumInf() override;

  std::int32_t FullScale() override;
  bool SetFormat(const SpectrumFormat* format) override;
  bool Prepare(std::int32_t bandCount, double seconds) override;
  bool PushSamples(const std::uint8_t* bytes, std::int32_t length) override;
  void ClearSamples() override;
  const std::int32_t* ComputeBands() override;
  void DrawBars(QImage* dc, std::int32_t width, std::int32_t height, std::int32_t count,
                std::int32_t fullScale, const std::int32_t* values, std::uint32_t colour) override;

  std::int32_t FrameBytes() const { return frameBytes_; }

 private:
  std::unique_ptr<FFTEncapsulateImp> analyser_;
  std::optional<SpectrumFormat> format_;
  std::int32_t bandCount_ = 0;
  std::int32_t frameBytes_ = 0;
  std::vector<std::uint8_t> frame_;  // the analysis buffer, frameBytes_ long

  std::mutex lock_;  // guards queue_: pushed to on the preview's thread, read on the main one
  std::unique_ptr<CacheQueueImp> queue_;
};
