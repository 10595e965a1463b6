/*
 * Tests the spectrum display from its parts up to the whole. SampleIter reads samples out of raw
 * bytes, FFTransform turns them into bins, and FFTEncapsulateImp gathers the bins into bands from
 * 0 to 901. CacheQueueImp is the byte ring between the thread that plays and the one that draws.
 * AudioSpectrumInf joins them: SetFormat, then Prepare, then PushSamples into the ring and
 * ComputeBands once per tick, whose bands DrawBars paints. The inputs are computed without any
 * outside source of chance, so exact results can be expected.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "tone/spectrum/audio_spectrum.h"
#include "tone/spectrum/audio_spectrum_inf.h"
#include "tone/spectrum/cache_queue_imp.h"
#include "tone/spectrum/ff_transform.h"
#include "tone/spectrum/fft_encapsulate_imp.h"
#include "tone/spectrum/sample_iter.h"
#include "tone/spectrum/spectrum_bars.h"

namespace {

constexpr std::uint32_t kPanelColour = 0x00FFF48F;  // red 143, green 244, blue 255

// Two bytes per sample, low byte first: 0x0201 becomes 01 02 and -1 becomes FF FF.
std::vector<std::uint8_t> Bytes(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(samples[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>((samples[i] >> 8) & 0xFF);
  }
  return bytes;
}

// Repeatable noise: the same seed gives the same samples, as unsigned arithmetic wraps by
// definition. The upper half of the seed is used because the low bits of such a generator repeat
// soon.
std::vector<std::int16_t> Noise(std::size_t n, std::uint32_t seed) {
  std::vector<std::int16_t> samples(n);
  for (auto& s : samples) {
    seed = seed * 1664525u + 1013904223u;
    s = static_cast<std::int16_t>(seed >> 16);
  }
  return samples;
}

// amplitude * cos(2 pi bin i / n + phase), rounded.
std::vector<std::int16_t> Tone(std::size_t n, std::size_t bin, double amplitude, double phase = 0) {
  std::vector<std::int16_t> samples(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Reducing the product by whole turns in integers keeps the angle below 2 pi, so a long tone
    // stays exactly on its bin and does not gather rounding errors.
    const std::size_t turn = (bin * i) % n;  // exact angle index
    samples[i] =
        static_cast<std::int16_t>(std::lround(amplitude * std::cos(2 * std::numbers::pi * turn / n + phase)));
  }
  return samples;
}

TEST(SampleIter, ReadsSamplesAndNeverPastTheBuffer) {
  // Read as 16-bit samples these are 513, -1, -32768 and 16.
  const std::uint8_t bytes[] = {0x01, 0x02, 0xFF, 0xFF, 0x00, 0x80, 0x10, 0x00};
  SampleIter reader;
  // Without data a read gives -1, but past the end of attached data it gives 0, as the table below
  // shows. An unknown sample size also reads as -1.
  EXPECT_EQ(reader.Read(), -1) << "no data";
  EXPECT_EQ(reader.Count(), 0u);
  EXPECT_FALSE(reader.Attach(nullptr, 8, 2, false));
  EXPECT_FALSE(reader.Attach(bytes, 8, 0, false));
  EXPECT_EQ(reader.Count(), 0u) << "a refused size leaves nothing to count";

  // The last read of each list is one step past the end. Count gives samples per channel and drops
  // what is cut off: 7 bytes hold three 16-bit samples, and 6 bytes of stereo hold one whole pair.
  // Single bytes are taken as signed, so 0xFF reads as -1.
  struct Case {
    const char* name;
    std::uint32_t byteCount;
    std::int32_t bytesPerSample;
    bool stereo;
    std::uint8_t channel;  // 0: as attached
    std::uint32_t count;
    std::vector<std::int16_t> reads;  // Read then Next, count + 1 times
  } cases[] = {
      {"16-bit mono", 8, 2, false, 0, 4, {0x0201, -1, -32768, 16, 0}},
      {"16-bit stereo, first", 8, 2, true, 0, 2, {0x0201, -32768, 0}},
      {"16-bit stereo, second", 8, 2, true, 1, 2, {-1, 16, 0}},
      {"8-bit mono", 4, 1, false, 0, 4, {1, 2, -1, -1, 0}},
      {"8-bit stereo, second", 4, 1, true, 1, 2, {2, -1, 0}},
      {"odd length", 7, 2, false, 0, 3, {0x0201, -1, -32768, 0}},
      {"second of a cut pair", 6, 2, true, 1, 1, {-1, 0}},
      {"unknown size", 8, 3, false, 0, 2, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(reader.Attach(bytes, c.byteCount, c.bytesPerSample, c.stereo));
    // Channel 0 is left unset on purpose, so that those cases also show where a fresh Attach
    // starts.
    if (c.channel) reader.SetChannel(c.channel);
    EXPECT_EQ(reader.Count(), c.count);
    std::vector<std::int16_t> reads;
    for (std::size_t i = 0; i < c.reads.size(); ++i, reader.Next()) reads.push_back(reader.Read());
    EXPECT_EQ(reads, c.reads);
    // The reader stands past its end here, so this also shows that Seek can go back. The position
    // counts samples of the chosen channel, not bytes.
    reader.Seek(1);
    EXPECT_EQ(reader.Read(), c.reads[1]);
  }
}

// The transform against the definition: 2/N times the real part of sum x[n] e^(-2 pi i k n / N).
TEST(FFTransform, MatchesADirectDftForEverySize) {
  // 8 and 8192 are odd powers of two, 64 and 16384 even ones, so a transform that treats the two
  // kinds differently is covered on both sides.
  for (std::uint32_t n : {8u, 64u, 8192u, 16384u}) {
    SCOPED_TRACE(n);
    const std::vector<std::int16_t> samples = Noise(n, n);
    const std::vector<std::uint8_t> bytes = Bytes(samples);
    SampleIter reader;
    ASSERT_TRUE(reader.Attach(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 2, false));
    FFTransform transform(44100, n);
    ASSERT_TRUE(transform.Transform(reader));
    // One table of n cosines serves every bin: the angle of k * i repeats after n steps, so the
    // product modulo n finds its entry. That keeps the direct sum quick enough for the large
    // sizes.
    std::vector<double> cosine(n);
    for (std::uint32_t i = 0; i < n; ++i) cosine[i] = std::cos(2 * std::numbers::pi * i / n);
    const std::uint32_t step = n <= 64 ? 1 : 61;  // every bin of the small sizes, a spread of the big
    for (std::uint32_t k = 0; k < n / 2; k += step) {
      double sum = 0;
      for (std::uint32_t i = 0; i < n; ++i)
        sum += samples[i] * cosine[(static_cast<std::uint64_t>(k) * i) % n];
      ASSERT_NEAR(transform.Output()[k], sum / n * 2, 1e-7) << "bin " << k;
    }
    // Steps of 61 can pass over the last bins, so the top three, next to the half where output
    // ends, are always checked.
    for (std::uint32_t k = n / 2 - 3; k < n / 2; ++k) {
      double sum = 0;
      for (std::uint32_t i = 0; i < n; ++i)
        sum += samples[i] * cosine[(static_cast<std::uint64_t>(k) * i) % n];
      ASSERT_NEAR(transform.Output()[k], sum / n * 2, 1e-7) << "bin " << k;
    }
  }
}

TEST(FFTransform, RefusesWhatItCannotHoldAndPadsShortInput) {
  const std::vector<std::uint8_t> bytes = Bytes(Noise(16, 3));
  SampleIter reader;
  ASSERT_TRUE(reader.Attach(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 2, false));
  FFTransform small(44100, 8);
  EXPECT_FALSE(small.Transform(reader)) << "16 samples do not fit in 8";
  // Neither 0 nor 12 is a power of two. Such a transform can be built but has no output and
  // refuses to run, so a caller must look at the result before reading Output.
  for (std::uint32_t bad : {0u, 12u}) {
    FFTransform odd(44100, bad);
    EXPECT_FALSE(odd.Transform(reader));
    EXPECT_EQ(odd.Output(), nullptr);
  }
  // 16 samples into 32 points: the rest counts as silence.
  FFTransform padded(44100, 32);
  ASSERT_TRUE(padded.Transform(reader));
  const std::vector<std::int16_t> samples = Noise(16, 3);
  for (std::uint32_t k = 0; k < 16; ++k) {
    double sum = 0;
    for (std::uint32_t i = 0; i < 16; ++i) sum += samples[i] * std::cos(2 * std::numbers::pi * k * i / 32);
    EXPECT_NEAR(padded.Output()[k], sum / 32 * 2, 1e-9) << k;
  }
}

// An analyser prepared as the ringtone window prepares it, for a frame of `frameBytes`.
struct Analyser {
  // Buffer first, then the transforms, then the bands. The analyser is handed a pointer into
  // frame, which is why both are members and frame is declared first: it is destroyed last.
  explicit Analyser(std::int32_t frameBytes, std::int32_t bands = 31)
      : frame(static_cast<std::size_t>(frameBytes)) {
    imp.SetBuffer(frame.data(), frameBytes, frameBytes);
    imp.CreateTransforms();
    imp.SetBandCount(bands);
  }
  std::vector<std::int32_t> Run(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes = Bytes(samples);
    // Short input is filled up with zero bytes and longer input is cut to the frame's size.
    bytes.resize(frame.size());
    frame = bytes;
    // Assigning to a vector may move its storage, so the pointer is given again on every run.
    imp.SetBuffer(frame.data(), static_cast<std::int32_t>(frame.size()),
                  static_cast<std::int32_t>(frame.size()));
    // An empty result means that the analysis was refused; a frame of silence gives 31 zeros
    // instead.
    if (!imp.Analyse()) return {};
    // The bands are copied because the analyser writes its next result into the same array.
    return std::vector<std::int32_t>(imp.Bands(), imp.Bands() + imp.BandCount());
  }
  std::vector<std::uint8_t> frame;
  FFTEncapsulateImp imp;
};

TEST(FFTEncapsulateImp, BandsOfSilenceDcAndTonesOnABin) {
  // The tones fit a whole number of periods into the frame, so all their energy falls on one bin
  // and every other band is exactly 0. The transform gives only the cosine part, so the phases 0
  // and pi carry the full amplitude; pi makes it negative, and it must count as loud all the same.
  // Bins 1022 and 1023 lie on either side of the border between the last two bands.
  struct Case {
    const char* name;
    std::int32_t frameBytes;
    std::vector<std::int16_t> samples;
    int loudBand;  // -1: every band 0
  } cases[] = {
      {"silence", 16384, std::vector<std::int16_t>(8192, 0), -1},
      {"DC falls in the dropped group", 16384, std::vector<std::int16_t>(8192, 20000), -1},
      {"full-scale tone on bin 335", 16384, Tone(8192, 335, 32767), 4},
      {"negative values fold", 16384, Tone(8192, 335, 32767, std::numbers::pi), 4},
      {"44.1 kHz: band 30 from the last 33 bins", 16384, Tone(8192, 2040, 32767), 30},
      {"22.05 kHz: band 30 from the last bin", 8192, Tone(4096, 1023, 32767), 30},
      {"22.05 kHz: bin 1022 ends band 29", 8192, Tone(4096, 1022, 32767), 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analyser analyser(c.frameBytes);
    std::vector<std::int32_t> expected(31, 0);
    if (c.loudBand >= 0) expected[static_cast<std::size_t>(c.loudBand)] = 901;
    EXPECT_EQ(analyser.Run(c.samples), expected);
  }
  // Silence leaves every bin at the floor value.
  Analyser analyser(16384);
  analyser.Run(std::vector<std::int16_t>(8192, 0));
  EXPECT_EQ(analyser.imp.Transform()->Output()[100], 0.000001);
}

TEST(FFTEncapsulateImp, BandStorageIsKeptAndNeverStale) {
  Analyser analyser(16384);
  const std::int32_t* bands = analyser.imp.Bands();
  analyser.imp.SetBandCount(31);
  // A count of 0 is not taken over: the 31 bands and their array stay as they are.
  analyser.imp.SetBandCount(0);
  EXPECT_EQ(analyser.imp.Bands(), bands) << "the same count keeps its array";
  EXPECT_EQ(analyser.imp.BandCount(), 31);

  // 32 samples give 8 bins, one per group: bands 0 to 6 and an empty last group; the rest
  // must read 0 after a loud frame, not what an earlier frame left.
  Analyser tiny(64);
  // The noise must come first, since only a loud frame could leave something behind for the silent
  // one to show. Bands 7 to 30 get no bins from so short a frame, so they have to be cleared apart
  // from the rest.
  std::vector<std::int32_t> loud = tiny.Run(Noise(32, 9));
  ASSERT_EQ(loud.size(), 31u);
  for (std::size_t i = 7; i < 31; ++i) EXPECT_EQ(loud[i], 0) << i;
  EXPECT_EQ(tiny.Run(std::vector<std::int16_t>(32, 0)), std::vector<std::int32_t>(31, 0));

  FFTEncapsulateImp bare;
  EXPECT_FALSE(bare.Analyse()) << "no buffer, no transform";
  bare.SetBandCount(-1);
  EXPECT_EQ(bare.BandCount(), 0);
}

// Counting bytes that wrap after 255, so a popped byte tells which push it came from.
std::vector<std::uint8_t> Sequence(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

TEST(CacheQueueImp, PushAndPopWrapAround) {
  // Pushes (positive) and pops (negative) on a 10-byte ring; bytes pushed count up from 1.
  struct Step {
    int length;
    bool result;
    // Positions after the step. Equal positions can mean an empty ring or a full one: both occur
    // here at 3 and 3, once after a pop that took everything and once after a push that overran
    // the reader. In that push 4 bytes were waiting and 8 came, 12 in a ring of 10, so the two
    // oldest are lost and the reader goes from 1 to 3.
    int readPos, writePos;
    std::vector<std::uint8_t> popped;
  } steps[] = {
      {-4, false, 0, 0, {}},  // nothing queued yet
      {6, true, 0, 6, {}},    // 1..6
      {-4, true, 4, 6, {1, 2, 3, 4}},
      {7, true, 4, 3, {}},  // 7..13: 4 at the end, 3 at the start
      {-5, true, 9, 3, {5, 6, 7, 8, 9}},
      {-4, true, 3, 3, {10, 11, 12, 13}},  // wraps in the read
      {8, true, 3, 1, {}},                 // 14..21 after a reader that caught up: it stays
      {-8, true, 1, 1, {14, 15, 16, 17, 18, 19, 20, 21}},
      {4, true, 1, 5, {}},  // 22..25
      {8, true, 3, 3, {}},  // 26..33 overrun the reader: it moves to the oldest
      {-10, true, 3, 3, {24, 25, 26, 27, 28, 29, 30, 31, 32, 33}},
      {25, true, 3, 3, {}},  // longer than the ring: the newest 10 bytes stay
      {-10, true, 3, 3, {49, 50, 51, 52, 53, 54, 55, 56, 57, 58}},
      {-11, false, 3, 3, {}},  // longer than the ring
  };
  CacheQueueImp queue(10);
  // The next byte value to push. Only pushes move it on, so the values run through the whole
  // table.
  std::uint8_t next = 1;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE(i);
    if (step.length > 0) {
      EXPECT_EQ(queue.Push(Sequence(static_cast<std::size_t>(step.length), next).data(), step.length),
                step.result);
      next = static_cast<std::uint8_t>(next + step.length);
    } else {
      std::vector<std::uint8_t> out(static_cast<std::size_t>(-step.length), 0);
      EXPECT_EQ(queue.Pop(out.data(), -step.length), step.result);
      // After a refused pop the contents of the output are not looked at, but the positions below
      // are: a refusal must not move them.
      if (step.result) {
        EXPECT_EQ(out, step.popped);
      }
    }
    EXPECT_EQ(queue.ReadPosition(), step.readPos);
    EXPECT_EQ(queue.WritePosition(), step.writePos);
  }
}

TEST(CacheQueueImp, RingOfOneSecond) {
  CacheQueueImp queue(176400);
  // Leaves 176400 - 175900 = 500 bytes before the end. The push of 1000 is split there, and as
  // 176900 bytes do not fit, the 500 oldest are dropped and the reader moves up to 500.
  std::vector<std::uint8_t> filler(175900, 1);
  ASSERT_TRUE(queue.Push(filler.data(), static_cast<std::int32_t>(filler.size())));
  EXPECT_EQ(queue.SpaceToEnd(), 500);
  ASSERT_TRUE(queue.Push(Sequence(1000, 0).data(), 1000));
  EXPECT_EQ(queue.WritePosition(), 500) << "500 bytes at the end, 500 at the start";
  EXPECT_EQ(queue.ReadPosition(), 500) << "the reader was overrun";

  CacheQueueImp reading(176400);
  ASSERT_TRUE(reading.Push(filler.data(), static_cast<std::int32_t>(filler.size())));
  std::vector<std::uint8_t> out(175400);
  ASSERT_TRUE(reading.Pop(out.data(), 175400));
  // Counts to the end of the ring, 176400 - 175400, and not to the writer, which is only 500 bytes
  // ahead.
  EXPECT_EQ(reading.ReadableToEnd(), 1000);
  out.resize(16384);
  ASSERT_TRUE(reading.Pop(out.data(), 16384));
  // 175400 + 16384 - 176400 = 15384, so the read went on at the start of the ring.
  EXPECT_EQ(reading.ReadPosition(), 15384);

  // Silence is sound; only a cleared ring is empty.
  CacheQueueImp silent(100);
  std::vector<std::uint8_t> zeros(50, 0);
  ASSERT_TRUE(silent.Push(zeros.data(), 50));
  // Whether something is queued must not be judged by the bytes, or quiet music would look like an
  // empty ring.
  EXPECT_TRUE(silent.Pop(out.data(), 40));
  ASSERT_TRUE(silent.Clear());
  EXPECT_FALSE(silent.Pop(out.data(), 40));

  // A ring of no size answers -1 for both distances and refuses everything, even Clear.
  CacheQueueImp none(0);
  EXPECT_EQ(none.SpaceToEnd(), -1);
  EXPECT_EQ(none.ReadableToEnd(), -1);
  EXPECT_FALSE(none.Push(zeros.data(), 10));
  EXPECT_FALSE(none.Pop(out.data(), 10));
  EXPECT_FALSE(none.Clear());
}

// Two 16-bit channels take 4 bytes per step, so 44100 steps a second make 176400 bytes. The values
// are given by position and depend on the order of the struct's fields.
SpectrumFormat Format44k() { return {2, 44100, 176400, 4, 16, 0, 176400}; }

// 24576 lies midway between 16384 and 32768 and goes down, as 3 goes to 2. Zero and negative
// numbers give 0, which is no usable size.
TEST(AudioSpectrumInf, NearestPowerOfTwo) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {17640, 16384}, {24576, 16384}, {24577, 32768}, {1, 1}, {3, 2}, {0, 0}, {-5, 0}, {8820, 8192}};
  for (auto [a, expected] : cases) EXPECT_EQ(NearestPowerOfTwo(a), expected) << a;
}

TEST(AudioSpectrumInf, PrepareRefusesWhatCannotBeAnalysed) {
  // The limits follow from 176400 bytes a second: 1e-7 seconds is 0.018 of a byte, and 1e12
  // seconds is far beyond a 32-bit size. In the 8000 byte queue a frame of 16384 finds no room.
  // NAN is unequal to everything and fails every comparison, so a plain test for zero or less
  // would let it through.
  struct Case {
    const char* name;
    bool withFormat;
    std::int32_t queueBytes;
    std::int32_t bands;
    double seconds;
  } cases[] = {
      {"no format", false, 176400, 31, 0.1},
      {"no bands", true, 176400, 0, 0.1},
      {"negative bands", true, 176400, -1, 0.1},
      {"no time", true, 176400, 31, 0},
      {"not a time", true, 176400, 31, NAN},
      {"less than a byte", true, 176400, 31, 1e-7},
      {"no queue", true, 0, 31, 0.1},
      {"a frame longer than the queue", true, 8000, 31, 0.1},
      {"absurdly long", true, 176400, 31, 1e12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioSpectrumInf spectrum;
    SpectrumFormat format = Format44k();
    format.queueBytes = c.queueBytes;
    if (c.withFormat) {
      ASSERT_TRUE(spectrum.SetFormat(&format));
    }
    EXPECT_FALSE(spectrum.Prepare(c.bands, c.seconds));
    std::vector<std::uint8_t> loud = Bytes(Noise(4096, 1));
    // After a refused Prepare the caller may go on as usual: pushing does no harm and ComputeBands
    // gives null instead of bands.
    spectrum.PushSamples(loud.data(), static_cast<std::int32_t>(loud.size()));
    EXPECT_EQ(spectrum.ComputeBands(), nullptr);
  }
  AudioSpectrumInf spectrum;
  EXPECT_FALSE(spectrum.SetFormat(nullptr));
  EXPECT_EQ(spectrum.FullScale(), 901);
}

TEST(AudioSpectrumInf, TicksGiveBandsSilenceGivesZeros) {
  IAudioSpectrum* spectrum = nullptr;
  ASSERT_TRUE(CreateAudioSpectrum(&spectrum));
  const SpectrumFormat format = Format44k();
  ASSERT_TRUE(spectrum->SetFormat(&format));
  ASSERT_TRUE(spectrum->Prepare(31, 0.1));
  // 0.1 seconds are 17640 bytes, and the nearest power of two is 16384. The cast is right because
  // CreateAudioSpectrum hands out an AudioSpectrumInf.
  EXPECT_EQ(static_cast<AudioSpectrumInf*>(spectrum)->FrameBytes(), 16384);
  EXPECT_EQ(spectrum->ComputeBands(), nullptr) << "nothing queued yet";

  // 8192 samples are 16384 bytes, exactly one frame, with the tone on the bin that gave band 4
  // above.
  std::vector<std::uint8_t> tone = Bytes(Tone(8192, 335, 32767));
  EXPECT_FALSE(spectrum->PushSamples(tone.data(), 0));
  EXPECT_FALSE(spectrum->PushSamples(nullptr, 10));
  ASSERT_TRUE(spectrum->PushSamples(tone.data(), static_cast<std::int32_t>(tone.size())));
  const std::int32_t* bands = spectrum->ComputeBands();
  ASSERT_NE(bands, nullptr);
  EXPECT_EQ(bands[4], 901);
  // The pointer stays the same from tick to tick and its contents change, so whoever wants to keep
  // a picture has to copy it.
  EXPECT_EQ(spectrum->ComputeBands(), bands) << "the band array is allocated once";

  spectrum->ClearSamples();
  EXPECT_EQ(spectrum->ComputeBands(), nullptr) << "right after a clear";
  std::vector<std::uint8_t> silence(17640, 0);
  ASSERT_TRUE(spectrum->PushSamples(silence.data(), static_cast<std::int32_t>(silence.size())));
  bands = spectrum->ComputeBands();
  // Null means that there is nothing to draw from, and zeros mean silence. The caller needs the
  // difference to let the bars fall in a quiet passage.
  ASSERT_NE(bands, nullptr) << "silence is drawn as silence, not as the last picture";
  EXPECT_EQ(std::vector<std::int32_t>(bands, bands + 31), std::vector<std::int32_t>(31, 0));

  EXPECT_TRUE(FreeAudioSpectrum(&spectrum));
  EXPECT_EQ(spectrum, nullptr);
  // The first call set the pointer to null, and freeing null counts as success, so a second free
  // is harmless.
  EXPECT_TRUE(FreeAudioSpectrum(&spectrum));
  EXPECT_FALSE(CreateAudioSpectrum(nullptr));
}

TEST(AudioSpectrumInf, PushingThreadBesideTheComputingOne) {
  AudioSpectrumInf spectrum;
  const SpectrumFormat format = Format44k();
  ASSERT_TRUE(spectrum.SetFormat(&format));
  ASSERT_TRUE(spectrum.Prepare(31, 0.1));
  // 2205 samples are 4410 bytes, so 400 pushes go round the ring ten times while the other thread
  // reads and clears.
  const std::vector<std::uint8_t> block = Bytes(Tone(2205, 100, 20000));
  std::atomic<bool> done{false};
  std::thread preview([&] {
    for (int i = 0; i < 400; ++i) spectrum.PushSamples(block.data(), static_cast<std::int32_t>(block.size()));
    done = true;
  });
  // At least 400 ticks, and more as long as the other thread still pushes, so that reading goes on
  // beside the writing until its end.
  for (int tick = 0; tick < 400 || !done; ++tick) {
    // Null is a normal answer here, since a clear may just have emptied the ring. Bands that do
    // come must keep to their range, whatever mixture of blocks the frame holds.
    if (const std::int32_t* bands = spectrum.ComputeBands()) {
      for (int b = 0; b < 31; ++b) ASSERT_TRUE(bands[b] >= 0 && bands[b] <= 901);
    }
    if (tick % 50 == 49) spectrum.ClearSamples();
  }
  preview.join();
  // A push of the whole ring puts the reader at its first byte, wherever the threads left
  // the positions: the next tick shows it.
  const std::vector<std::uint8_t> period = Bytes(Tone(8192, 335, 32767));
  std::vector<std::uint8_t> tone;
  while (tone.size() < 176400) tone.insert(tone.end(), period.begin(), period.end());
  // Eleven periods of 16384 bytes make 180224, cut here to the size of the ring. The frame is one
  // period long, so the first one read is a clean tone.
  tone.resize(176400);
  ASSERT_TRUE(spectrum.PushSamples(tone.data(), static_cast<std::int32_t>(tone.size())));
  const std::int32_t* bands = spectrum.ComputeBands();
  ASSERT_NE(bands, nullptr);
  EXPECT_EQ(bands[4], 901);
}

TEST(SpectrumBars, RectanglesOfThePanel) {
  // 127 / 31 gives each band 4 pixels, 3 for the bar and 1 for the gap, so band 30 starts at x =
  // 120. Heights are cut: 450 * 66 / 901 = 32.96 gives 32, and the bar's top is 66 - 32 = 34.
  std::vector<std::int32_t> values(31, 0);
  values[0] = 450;
  values[1] = 901;
  values[2] = 1;
  values[3] = -5;
  values[30] = 2000;  // above full scale: clipped to the panel
  const std::vector<QRect> bars = SpectrumBarRects(127, 66, 31, 901, values.data());
  // A value of 1 rounds to no height, and values of 0 or below draw nothing.
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[0], QRect(0, 34, 3, 32)) << "450 of 901 is 32 of 66 pixels";
  EXPECT_EQ(bars[1], QRect(4, 0, 3, 66));
  // Only bars that are drawn are in the list, so its third entry belongs to band 30 and not to
  // band 2.
  EXPECT_EQ(bars[2], QRect(120, 0, 3, 66));

  struct Case {
    const char* name;
    std::int32_t width, height, count, fullScale;
  } nothing[] = {
      {"bars 0 pixels wide", 60, 66, 31, 901},
      {"no bands", 127, 66, 0, 901},
      {"negative band count", 127, 66, -3, 901},
      {"no full scale", 127, 66, 31, 0},
      {"no height", 127, 0, 31, 901},
  };
  for (const Case& c : nothing) {
    EXPECT_TRUE(SpectrumBarRects(c.width, c.height, c.count, c.fullScale, values.data()).empty()) << c.name;
  }
  EXPECT_TRUE(SpectrumBarRects(127, 66, 31, 901, nullptr).empty());
}

TEST(SpectrumBars, PaintedOnA24BitImage) {
  QImage image(127, 66, QImage::Format_RGB888);
  image.fill(Qt::black);
  std::vector<std::int32_t> values(31, 0);
  values[0] = 450;
  AudioSpectrumInf spectrum;
  spectrum.DrawBars(&image, 127, 66, 31, spectrum.FullScale(), values.data(), kPanelColour);
  // The bar covers the rows 34 to 65, and the points below try both its ends and the pixels just
  // outside it. The colour has red in the low byte, while QColor takes red first.
  EXPECT_EQ(image.pixelColor(0, 65), QColor(143, 244, 255));
  EXPECT_EQ(image.pixelColor(2, 34), QColor(143, 244, 255));
  EXPECT_EQ(image.pixelColor(2, 33), QColor(Qt::black)) << "above the bar";
  EXPECT_EQ(image.pixelColor(3, 65), QColor(Qt::black)) << "the gap after the bar";
  EXPECT_EQ(image.pixelColor(4, 65), QColor(Qt::black)) << "band 1 is 0";
  // Neither call has anything to draw, and both must return without touching a painter's target or
  // dividing by the count.
  spectrum.DrawBars(nullptr, 127, 66, 31, 901, values.data(), kPanelColour);
  spectrum.DrawBars(&image, 127, 66, 0, 901, values.data(), kPanelColour);
}

}  // namespace
