#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tone/spectrum/sample_iter.h"

// A radix-2 FFT over N samples, in place, with twiddle tables of a quarter wave sized for N.
// Output()[k] for k < N/2 is twice the real part of the DFT bin X[k] divided by N; the upper
// half stays 0.
class FFTransform {
 public:
  // N must be a power of two; any other size leaves the transform without arrays, and
  // Transform then refuses.
  FFTransform(std::int32_t sampleRate, std::uint32_t size);

  std::uint32_t Size() const { return size_; }
  std::int32_t SampleRate() const { return sampleRate_; }
  double* Output() { return output_.empty() ? nullptr : output_.data(); }
  // False without arrays or when the reader holds more than N samples. Fewer samples are
  // padded with zeros.
  bool Transform(SampleIter& reader);

 private:
  std::int32_t sampleRate_;
  std::uint32_t size_;
  unsigned bits_ = 0;  // log2 N
  std::vector<double> output_, realPart_, imagPart_;
  std::vector<double> sine_, cosine_;              // sin and cos of 2*pi*i/N for i below N/4
  std::vector<std::uint32_t> bitReverse_;          // i reversed over log2 N bits
  std::vector<double> groupCos_, groupSin_;        // factor of each group of the half-size transform
  std::vector<double> positionCos_, positionSin_;  // factor of the bin at each position

  // cos and sin of 2*pi*p/N for p below N/2, from the quarter-wave tables.
  std::pair<double, double> Factor(std::uint32_t p) const;
};
