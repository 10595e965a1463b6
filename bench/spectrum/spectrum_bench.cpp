// One display tick of the spectrum (pop a frame, transform it, reduce it to bands) for
// 44.1 kHz 16-bit stereo, against FFTW's real transform of the same frame.
// Usage: spectrum_bench [ticks]
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "tone/spectrum/audio_spectrum_inf.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds per tick of each side, the best of several rounds taken in turn so that both see
// the same load on the machine.
template <class A, class B>
std::pair<double, double> BestSeconds(int rounds, int ticks, A&& a, B&& b) {
  double bestA = 1e30, bestB = 1e30;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    for (int i = 0; i < ticks; ++i) a();
    bestA = std::min(bestA, std::chrono::duration<double>(Clock::now() - start).count());
    start = Clock::now();
    for (int i = 0; i < ticks; ++i) b();
    bestB = std::min(bestB, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return {bestA / ticks, bestB / ticks};
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  const SpectrumFormat format{2, 44100, 176400, 4, 16, 0, 176400};
  AudioSpectrumInf spectrum;
  if (!spectrum.SetFormat(&format) || !spectrum.Prepare(31, 0.1)) return 1;
  const std::int32_t frameBytes = spectrum.FrameBytes();
  const int n = frameBytes / 2;

  std::vector<std::uint8_t> second(176400);
  std::uint32_t seed = 7;
  for (auto& b : second) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  spectrum.PushSamples(second.data(), static_cast<std::int32_t>(second.size()));

  double* in = fftw_alloc_real(static_cast<std::size_t>(n));
  fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
  fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
  std::size_t offset = 0;

  volatile std::int32_t sink = 0;
  auto ours = [&] {
    const std::int32_t* bands = spectrum.ComputeBands();
    sink = sink + (bands ? bands[3] : 0);
  };
  auto reference = [&] {
    const std::uint8_t* frame = second.data() + offset;
    offset = (offset + static_cast<std::size_t>(frameBytes)) %
             (second.size() - static_cast<std::size_t>(frameBytes));
    for (int i = 0; i < n; ++i) in[i] = static_cast<std::int16_t>(frame[2 * i] | (frame[2 * i + 1] << 8));
    fftw_execute(plan);
    sink = sink + static_cast<std::int32_t>(out[3][0]);
  };
  const int rounds = ticks >= 100 ? 20 : 1;
  ours();
  reference();
  const auto [oursSeconds, referenceSeconds] = BestSeconds(rounds, ticks, ours, reference);
  std::printf("spectrum_tick: ours %.2f us, fftw r2c %.2f us (N = %d)\n", oursSeconds * 1e6,
              referenceSeconds * 1e6, n);
  std::printf("spectrum_tick ratio: %.2f\n", oursSeconds / referenceSeconds);
  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(in);
  fftw_cleanup();
  return 0;
}
