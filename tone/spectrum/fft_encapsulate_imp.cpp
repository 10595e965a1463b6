#include "tone/spectrum/fft_encapsulate_imp.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kLevelScale = 100.0;
constexpr double kLevelFloor = 0.000001;  // the value of a bin that holds nothing
}  // namespace

FFTEncapsulateImp::FFTEncapsulateImp() = default;
FFTEncapsulateImp::~FFTEncapsulateImp() = default;

void FFTEncapsulateImp::SetFormat(const SpectrumFormat& format) {
  channels_ = format.channels;
  sampleRate_ = format.sampleRate;
  blockAlign_ = static_cast<std::int32_t>(std::int64_t{channels_} * (bitsPerSample_ / 8));
  bytesPerSecond_ = static_cast<std::int32_t>(std::int64_t{blockAlign_} * sampleRate_);
}

void FFTEncapsulateImp::SetBuffer(const std::uint8_t* data, std::int32_t size, std::int32_t bytes) {
  buffer_ = data;
  bufferSize_ = size;
  bufferBytes_ = bytes;
}

void FFTEncapsulateImp::CreateTransforms() {
  const std::int32_t samples = bufferSize_ > 0 ? bufferSize_ / (bitsPerSample_ / 8) : 0;
  transform_ = std::make_unique<FFTransform>(sampleRate_, static_cast<std::uint32_t>(samples));
  reader_ = std::make_unique<SampleIter>();
}

void FFTEncapsulateImp::SetBandCount(std::int32_t count) {
  if (count <= 0) return;
  if (count == bandCount_ && !bands_.empty()) return;  // the display asks on every tick
  bandCount_ = count;
  bands_.assign(static_cast<std::size_t>(count), 0);
}

bool FFTEncapsulateImp::Analyse() {
  if (!reader_ || !transform_ || !buffer_ || bufferSize_ <= 0 || bufferBytes_ <= 0) return false;
  const std::int32_t bytes = std::min(bufferBytes_, bufferSize_);
  reader_->Attach(buffer_, static_cast<std::uint32_t>(bytes), bitsPerSample_ / 8, false);
  if (!transform_->Transform(*reader_)) return false;
  if (bandCount_ <= 0 || bands_.empty()) return true;

  double* output = transform_->Output();
  const std::uint32_t bins = reader_->Count() / 4;
  const std::uint32_t per = bins / static_cast<std::uint32_t>(bandCount_ + 1);
  const std::uint32_t groupSize = per + 1;
  // Bands that the groups do not reach read 0, never an earlier picture.
  std::fill(bands_.begin(), bands_.end(), 0);
  // Levels rise with the value, so a group's best level is the level of its largest value,
  // capped and never below 0: one logarithm per group instead of one per bin.
  auto level = [](double largest) {
    const double value = kLevelScale * std::log(largest);
    return static_cast<std::int32_t>(std::clamp(value, 0.0, kSpectrumLevelCap));
  };
  // A negative value counts by its magnitude, a small positive one as the floor. The signs
  // of the bins come at random, so this is written without a branch.
  for (std::uint32_t k = 0; k < bins; ++k) {
    const double raw = output[k];
    output[k] = std::max(std::fabs(raw), kLevelFloor * static_cast<double>(raw >= 0));
  }
  auto largestOf = [output](std::uint32_t from, std::uint32_t to) {
    double largest = 0.0;
    for (std::uint32_t k = from; k < to; ++k) largest = std::max(largest, output[k]);
    return largest;
  };
  std::size_t stored = 0;
  std::uint32_t start = groupSize;  // the lowest group (from bin 0) is left out
  for (; start + groupSize <= bins; start += groupSize) {
    if (stored < bands_.size()) bands_[stored++] = level(largestOf(start, start + groupSize));
  }
  if (start > bins) start = 0;  // not even one complete group: all bins are the last one
  if (stored < bands_.size()) bands_[stored] = start < bins ? level(largestOf(start, bins)) : 0;
  return true;
}
