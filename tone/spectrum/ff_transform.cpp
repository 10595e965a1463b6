#include "tone/spectrum/ff_transform.h"

#include <cmath>
#include <numbers>

namespace {

struct GroupFactors {
  double c1, t1;  // the group's factor in the first of the two stages
  double c2, t2;  // the first half's in the second
  double c3, t3;  // the second half's in the second
};

// Two stages over one group of four quarters; restrict parameters let the loop be vectorised.
void Radix4Group(double* __restrict r0, double* __restrict r1, double* __restrict r2, double* __restrict r3,
                 double* __restrict i0, double* __restrict i1, double* __restrict i2, double* __restrict i3,
                 std::uint32_t q, GroupFactors f) {
  for (std::uint32_t k = 0; k < q; ++k) {
    // First stage: (0, 2) and (1, 3) with the group's factor.
    double tr = r2[k] * f.c1 + i2[k] * f.t1;
    double ti = i2[k] * f.c1 - r2[k] * f.t1;
    const double ar = r0[k] + tr, ai = i0[k] + ti;
    const double cr = r0[k] - tr, ci = i0[k] - ti;
    tr = r3[k] * f.c1 + i3[k] * f.t1;
    ti = i3[k] * f.c1 - r3[k] * f.t1;
    const double br = r1[k] + tr, bi = i1[k] + ti;
    const double dr = r1[k] - tr, di = i1[k] - ti;
    // Second stage: (0, 1) with the first half's factor, (2, 3) with the second's.
    tr = br * f.c2 + bi * f.t2;
    ti = bi * f.c2 - br * f.t2;
    r0[k] = ar + tr;
    i0[k] = ai + ti;
    r1[k] = ar - tr;
    i1[k] = ai - ti;
    tr = dr * f.c3 + di * f.t3;
    ti = di * f.c3 - dr * f.t3;
    r2[k] = cr + tr;
    i2[k] = ci + ti;
    r3[k] = cr - tr;
    i3[k] = ci - ti;
  }
}

}  // namespace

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
  // The factors in the order the transform takes them: per group of the half-size
  // transform (the same for every stage), then per position of the final pass.
  const std::uint32_t m = size / 2;
  for (std::uint32_t group = 0; group < m / 2; ++group) {
    auto [c, t] = Factor(bitReverse_[2 * group]);
    groupCos_.push_back(c);
    groupSin_.push_back(t);
  }
  for (std::uint32_t i = 0; i < m; ++i) {
    auto [c, t] = Factor(bitReverse_[i] >> 1);
    positionCos_.push_back(c);
    positionSin_.push_back(t);
  }
}

std::pair<double, double> FFTransform::Factor(std::uint32_t p) const {
  const std::uint32_t quarter = size_ / 4;
  if (p < quarter || quarter == 0) return {cosine_[p], sine_[p]};
  return {-sine_[p - quarter], cosine_[p - quarter]};
}

bool FFTransform::Transform(SampleIter& reader) {
  if (realPart_.empty()) return false;
  const std::uint32_t n = size_;
  const std::uint32_t count = reader.Count();
  if (count > n) return false;
  double* output = output_.data();
  if (n < 4) {
    // Too small for the half-size transform: the DFT by its definition.
    double x[4] = {};
    for (std::uint32_t i = 0; i < count; ++i, reader.Next()) x[i] = reader.Read();
    for (std::uint32_t k = 0; k < n / 2; ++k) {
      double sum = 0;
      for (std::uint32_t i = 0; i < n; ++i) sum += (k * i) % n == 0 ? x[i] : -x[i];  // n == 2
      output[k] = sum / n * 2;
    }
    return true;
  }

  // The N real samples go in as N/2 complex ones, even samples as real and odd ones as
  // imaginary parts; one N/2-point transform and a final pass give the N-point bins.
  const std::uint32_t m = n / 2;
  double* re = realPart_.data();
  double* im = imagPart_.data();
  std::uint32_t j = 0;
  for (; 2 * j + 1 < count; ++j) {
    re[j] = reader.Read();
    reader.Next();
    im[j] = reader.Read();
    reader.Next();
  }
  if (2 * j < count) {
    re[j] = reader.Read();
    reader.Next();
    im[j++] = 0.0;
  }
  for (; j < m; ++j) re[j] = im[j] = 0.0;

  // Stage s pairs j with j + half in groups of 2 * half. The factor of a group is that of
  // the angle 2*pi*p/M, p the bit reversal of twice the group's number over log2 M bits,
  // which is entry 2p of the N-point tables; it does not depend on the stage. The stages
  // are taken two at a time, so the data is passed over half as often.
  const double* gc = groupCos_.data();
  const double* gs = groupSin_.data();
  const unsigned stages = bits_ - 1;  // log2 M
  unsigned s = 1;
  if (stages % 2 == 1) {
    // One single stage first: a single group with factor 1.
    const std::uint32_t half = m >> 1;
    for (std::uint32_t k = 0; k < half; ++k) {
      const double tr = re[k + half], ti = im[k + half];
      re[k + half] = re[k] - tr;
      im[k + half] = im[k] - ti;
      re[k] += tr;
      im[k] += ti;
    }
    s = 2;
  }
  for (; s < stages; s += 2) {
    // Stage s works on groups of 2h, stage s + 1 on their halves (groups 2g and 2g + 1).
    const std::uint32_t h = m >> s;
    const std::uint32_t q = h / 2;
    for (std::uint32_t group = 0, j0 = 0; j0 < m; ++group, j0 += 2 * h) {
      const double c1 = gc[group], t1 = gs[group];
      const double c2 = gc[2 * group], t2 = gs[2 * group];
      const double c3 = gc[2 * group + 1], t3 = gs[2 * group + 1];
      Radix4Group(re + j0, re + j0 + q, re + j0 + h, re + j0 + h + q, im + j0, im + j0 + q, im + j0 + h,
                  im + j0 + h + q, q, {c1, t1, c2, t2, c3, t3});
    }
  }

  // Bin k of the half-size transform Z lies at position i, the bit reversal of k over
  // log2 M bits. With A = Z[k], C = Z[M - k] and phi = 2*pi*k/N:
  // Re X[k] = (Ar + Cr)/2 + cos(phi) (Ai + Ci)/2 - sin(phi) (Ar - Cr)/2.
  // C lies at the mirror image of i within i's block [2^b, 2^(b+1)), so both are read in
  // sequence. Halving the sum and scaling by 2 / N is one exact scaling by 1 / N.
  const double scale = 1.0 / n;
  const double* pc = positionCos_.data();
  const double* ps = positionSin_.data();
  output[0] = (2 * re[0] + 2 * im[0]) * scale;
  for (std::uint32_t lo = 1; lo < m; lo *= 2) {
    const std::uint32_t mirror = 3 * lo - 1;
    for (std::uint32_t i = lo; i < 2 * lo; ++i) {
      const std::uint32_t j = mirror - i;
      output[bitReverse_[i] >> 1] =
          ((re[i] + re[j]) + pc[i] * (im[i] + im[j]) - ps[i] * (re[i] - re[j])) * scale;
    }
  }
  return true;
}
