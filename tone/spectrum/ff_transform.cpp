#include "tone/spectrum/ff_transform.h"

#include <cmath>
#include <numbers>

FFTransform::FFTransform(std::int32_t sampleRate, std::uint32_t size) : sampleRate_(sampleRate), size_(size) {
  if (size == 0 || (size & (size - 1)) != 0) return;
  while ((1u << bits_) < size) ++bits_;
  output_.assign(size, 0.0);
  realPart_.assign(size, 0.0);
  imagPart_.assign(size, 0.0);
  // Each factor is computed from its own integer index, so no rounding piles up along the
  // table and every angle 2*pi*p/N has its exact entry.
  const std::uint32_t quarter = size / 4 ? size / 4 : 1;
  sine_.resize(quarter);
  cosine_.resize(quarter);
  for (std::uint32_t i = 0; i < quarter; ++i) {
    const double angle = 2.0 * std::numbers::pi * i / size;
    sine_[i] = std::sin(angle);
    cosine_[i] = std::cos(angle);
  }
  bitReverse_.resize(size);
  for (std::uint32_t i = 0; i < size; ++i) {
    std::uint32_t reversed = 0;
    for (unsigned b = 0; b < bits_; ++b) reversed |= ((i >> b) & 1u) << (bits_ - 1 - b);
    bitReverse_[i] = reversed;
  }
}

bool FFTransform::Transform(SampleIter& reader) {
  if (realPart_.empty()) return false;
  const std::uint32_t n = size_;
  const std::uint32_t count = reader.Count();
  if (count > n) return false;
  double* re = realPart_.data();
  double* im = imagPart_.data();
  for (std::uint32_t i = 0; i < count; ++i) {
    re[i] = reader.Read();
    reader.Next();
  }
  for (std::uint32_t i = count; i < n; ++i) re[i] = 0.0;
  for (std::uint32_t i = 0; i < n; ++i) im[i] = 0.0;

  // Stage s pairs j with j + half in groups of 2 * half; the factor of a group is that of
  // angle 2*pi*p/N with p the bit reversal of twice the group's number.
  for (unsigned s = 1; s <= bits_; ++s) {
    const std::uint32_t half = n >> s;
    for (std::uint32_t group = 0, j0 = 0; j0 < n; ++group, j0 += 2 * half) {
      const std::uint32_t p = bitReverse_[2 * group];
      double c, t;
      if (4 * p < n) {
        c = cosine_[p];
        t = sine_[p];
      } else {
        c = -sine_[p - n / 4];
        t = cosine_[p - n / 4];
      }
      double* rj = re + j0;
      double* ij = im + j0;
      double* rd = re + j0 + half;
      double* id = im + j0 + half;
      for (std::uint32_t k = 0; k < half; ++k) {
        const double tr = rd[k] * c + id[k] * t;
        const double ti = id[k] * c - rd[k] * t;
        rd[k] = rj[k] - tr;
        id[k] = ij[k] - ti;
        rj[k] += tr;
        ij[k] += ti;
      }
    }
  }
  // The butterflies leave bin k at the bit reversal of k; only the real parts are wanted, so
  // they are read from there instead of reordering both arrays.
  for (std::uint32_t k = 0; k < n / 2; ++k) output_[k] = re[bitReverse_[k]] / n * 2;
  return true;
}
