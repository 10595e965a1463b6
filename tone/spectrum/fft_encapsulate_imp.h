#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "tone/spectrum/ff_transform.h"
#include "tone/spectrum/sample_iter.h"
#include "tone/spectrum/spectrum_format.h"

// The band cap: 100 * ln 8191.75, the level of a full bar.
inline const double kSpectrumLevelCap = 100.0 * std::log(8191.75);

// Reduces a buffer of 16-bit samples to band levels: one FFT over all samples of the buffer
// (stereo samples one after the other, as decoded), then the lower half of the bins in equal
// groups, the lowest group dropped, each band the highest level 100 * ln|v| of its group.
class FFTEncapsulateImp {
 public:
  FFTEncapsulateImp();
  ~FFTEncapsulateImp();

  void SetFormat(const SpectrumFormat& format);
  // The buffer stays the caller's.
  void SetBuffer(const std::uint8_t* data, std::int32_t size, std::int32_t bytes);
  // Sizes the transform for the buffer given last.
  void CreateTransforms();
  // A count of 0 or below changes nothing; a new count gets a zeroed array.
  void SetBandCount(std::int32_t count);
  std::int32_t BandCount() const { return bandCount_; }
  const std::int32_t* Bands() const { return bands_.empty() ? nullptr : bands_.data(); }
  FFTransform* Transform() const { return transform_.get(); }
  bool Analyse();

 private:
  std::int32_t channels_ = 2;
  std::int32_t sampleRate_ = 44100;
  std::int32_t bytesPerSecond_ = 176400;
  std::int32_t blockAlign_ = 4;
  std::int32_t bitsPerSample_ = 16;  // samples are always read as 16-bit
  const std::uint8_t* buffer_ = nullptr;
  std::int32_t bufferSize_ = 0;
  std::int32_t bufferBytes_ = 0;
  std::int32_t bandCount_ = 0;
  std::vector<std::int32_t> bands_;
  std::unique_ptr<FFTransform> transform_;
  std::unique_ptr<SampleIter> reader_;
};
