#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "media_fixtures.h"
#include "outside/ffmedia/extra_params.h"
#include "platform/library_loader.h"
#include "platform/temp_folder.h"
#include "plug/ff_media_records.h"
#include "plug/i_ff_converter.h"
#include "plug/i_ff_dvd_info.h"
#include "plug/i_ff_preview.h"
#include "plug/plug_auto_ptr.h"

namespace {

using fixtures::GetMedia;
using Clock = std::chrono::steady_clock;

// The plug-in stays loaded for the whole program, as in the applications.
class PluginEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    library_ = platform::LoadLibrary(SUITE_BUNDLE_DIR "/dll/ffmedia.so");
    ASSERT_NE(library_, nullptr) << platform::LastLoadError();
    GetMedia();
  }
  void TearDown() override { platform::FreeLibrary(library_); }

 private:
  void* library_ = nullptr;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new PluginEnvironment);

// Waits for a condition with a deadline; the interval only keeps the loop from spinning.
bool WaitFor(const std::function<bool()>& done, double seconds) {
  auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

MediaProbeInfo ProbeOrFail(const std::string& path) {
  PlugPtr<I_FfPreview> preview;
  MediaProbeInfo info{};
  EXPECT_TRUE(preview.Create("FfPreview"));
  if (preview) {
    EXPECT_TRUE(preview->Probe(path.c_str(), &info)) << path;
  }
  return info;
}

// What libavformat reads back from an output file.
struct OutputFacts {
  bool readable = false;
  std::string brand;
  double duration = 0;
  int audioStreams = 0, videoStreams = 0;
  std::string audioCodec, videoCodec;
  int sampleRate = 0, channels = 0;
  std::int64_t audioBitRate = 0;
  int width = 0, height = 0;
  double videoSeconds = 0;
  std::int64_t videoFrames = 0;
};

OutputFacts ReadOutput(const std::string& path) {
  OutputFacts facts;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return facts;
  if (avformat_find_stream_info(format, nullptr) >= 0) {
    facts.readable = true;
    if (const AVDictionaryEntry* e = av_dict_get(format->metadata, "major_brand", nullptr, 0))
      facts.brand = e->value;
    facts.duration = format->duration / double(AV_TIME_BASE);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      const AVStream* s = format->streams[i];
      if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        ++facts.audioStreams;
        facts.audioCodec = avcodec_get_name(s->codecpar->codec_id);
        facts.sampleRate = s->codecpar->sample_rate;
        facts.channels = s->codecpar->ch_layout.nb_channels;
        facts.audioBitRate = s->codecpar->bit_rate;
      } else if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        ++facts.videoStreams;
        facts.videoCodec = avcodec_get_name(s->codecpar->codec_id);
        facts.width = s->codecpar->width;
        facts.height = s->codecpar->height;
        facts.videoSeconds = s->duration * av_q2d(s->time_base);
        facts.videoFrames = s->nb_frames;
      }
    }
  }
  avformat_close_input(&format);
  return facts;
}

// The caller's side of a conversion: records events with the thread they came on.
class ConvertEvents : public FfConvertEvent {
 public:
  void OnFrame(const std::uint8_t* pixels, std::int32_t bytes) override {
    frames.emplace_back(pixels, pixels + bytes);
    offThread = offThread || std::this_thread::get_id() != owner;
  }
  void OnLog(const char* text) override {
    log += text;
    offThread = offThread || std::this_thread::get_id() != owner;
  }
  std::thread::id owner = std::this_thread::get_id();
  std::vector<std::vector<std::uint8_t>> frames;
  std::string log;
  bool offThread = false;
};

struct RunResult {
  std::int32_t end = 0;
  std::vector<std::int32_t> results;
  bool sawRunning = false;
  double maxSeconds = 0;
};

// Polls like the dialogs do until the end, or until `stopAfter` running polls when given.
RunResult PollToEnd(I_FfConverter* converter, int taskCount, double timeout = 60) {
  RunResult run;
  WaitFor(
      [&] {
        double seconds = 0;
        std::int32_t task = 0;
        run.end = converter->Poll(&seconds, &task);
        if (run.end == kConvertRunning) {
          run.sawRunning = true;
          run.maxSeconds = std::max(run.maxSeconds, seconds);
        }
        return run.end != kConvertRunning;
      },
      timeout);
  run.results.assign(static_cast<std::size_t>(taskCount), -7);
  EXPECT_TRUE(converter->GetResults(taskCount, run.results.data()));
  return run;
}

// ---------------------------------------------------------------------------------------
// Records

// On 64-bit builds only the pointer fields grow; nothing behind them gains padding.
TEST(FfMediaRecords, PointerFieldsShiftTheRestByTheirGrowthOnly) {
  constexpr std::size_t growth = sizeof(void*) - 4;
  EXPECT_EQ(sizeof(ConverterSetup), 528 + growth);
  EXPECT_EQ(offsetof(PreviewOpenRecord, crop), 4 + growth);
  EXPECT_EQ(offsetof(PreviewOpenRecord, displayWidth), 92 + growth);
  EXPECT_EQ(offsetof(PreviewOpenRecord, input), 104 + growth);
  EXPECT_EQ(sizeof(PreviewOpenRecord), 2008 + growth);
}

TEST(FfMediaPlugin, RegistersTheThreeModules) {
  for (const char* name : {"FfConverter", "FfPreview", "FfDVDInfo"}) {
    I_Plug* module = CreatePlugByName(name);
    EXPECT_NE(module, nullptr) << name;
    if (module) module->Release();
  }
}

// ---------------------------------------------------------------------------------------
// Probe

TEST(FfPreviewProbe, DescribesEachKindOfSource) {
  const auto& m = GetMedia();
  struct Case {
    const char* name;
    std::string path;
    bool ok;
    double duration;
    int videoCount, audioCount;
    const char* audioCodec;
    int width;
  };
  const Case cases[] = {
      {"audio only", m.tone10Mp3, true, 10.0, 0, 1, "mp3", 0},
      {"audio and video", m.clip4Mp4, true, 4.0, 1, 1, "aac", 320},
      {"video only", m.videoOnlyMp4, true, 2.0, 1, 0, "", 160},
      {"corrupt", m.corruptMp3, false, 0, 0, 0, "", 0},
      {"0.9 s", m.short09Wav, true, 0.9, 0, 1, "pcm_s16le", 0},
      {"1.0 s", m.exact1Wav, true, 1.0, 0, 1, "pcm_s16le", 0},
      {"missing", m.folder + "missing.mp3", false, 0, 0, 0, "", 0},
      {"not a local file", "http://127.0.0.1:9/a.mp3", false, 0, 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    PlugPtr<I_FfPreview> preview;
    ASSERT_TRUE(preview.Create("FfPreview"));
    MediaProbeInfo info;
    std::memset(&info, 0x5A, sizeof(info));  // Probe must not rely on the caller's zeroing
    bool ok = preview->Probe(c.path.c_str(), &info);
    EXPECT_EQ(ok, c.ok) << c.name;
    if (!ok || !c.ok) continue;
    EXPECT_NEAR(info.duration, c.duration, 0.06) << c.name;
    EXPECT_EQ(info.videoCount, c.videoCount) << c.name;
    EXPECT_EQ(info.audioCount, c.audioCount) << c.name;
    if (c.audioCount) {
      EXPECT_STREQ(info.audio[0].codecName, c.audioCodec) << c.name;
      EXPECT_GT(info.audio[0].channels, 0) << c.name;
      EXPECT_EQ(info.audio[0].sampleRate, 44100) << c.name;
    }
    if (c.videoCount) {
      EXPECT_EQ(info.width, c.width) << c.name;
      EXPECT_EQ(info.frameRateNum / std::max(1, info.frameRateDen), 25) << c.name;
      EXPECT_EQ(info.aspectWidth * 3, info.aspectHeight * 4) << c.name;
      EXPECT_NE(std::memchr(info.videoCodecName, 0, sizeof(info.videoCodecName)), nullptr) << c.name;
    }
    EXPECT_EQ(info.subtitleCount, 0) << c.name;
  }
}

// A local playlist must not reach the network either: the allow-list holds for every open.
TEST(FfPreviewProbe, RefusesNestedOpensOfOtherProtocols) {
  platform::TempFolder temp("ffmedia-list");
  std::string list = temp.path() + "list.ffconcat";
  {
    std::FILE* f = std::fopen(list.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ffconcat version 1.0\nfile 'http://127.0.0.1:9/a.mp3'\n", f);
    std::fclose(f);
  }
  PlugPtr<I_FfPreview> preview;
  ASSERT_TRUE(preview.Create("FfPreview"));
  MediaProbeInfo info{};
  EXPECT_FALSE(preview->Probe(list.c_str(), &info));
}

// ---------------------------------------------------------------------------------------
// Converter

struct ConvertTask {
  std::string source;
  TaskOutput output;
  double start = 0, length = 0;  // length 0: the probed duration
};

TEST(FfConverterProtocol, RunsEndsAndReportsEveryTask) {
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-out");
  const std::string o = out.path();
  enum class Action { kNone, kStopWhilePaused };
  struct Case {
    const char* name;
    std::vector<ConvertTask> tasks;
    Action action;
    std::int32_t end;
    std::vector<std::int32_t> results;
  };
  auto ringtone = [&](const char* name) { return fixtures::MakeRingtoneOutput(o + name); };
  const Case cases[] = {
      {"two good tasks",
       {{m.tone10Mp3, ringtone("a.m4r"), 1, 3}, {m.clip4Mp4, ringtone("b.m4r"), 0, 0}},
       Action::kNone,
       kConvertFinished,
       {1, 1}},
      {"bad second input",
       {{m.tone10Mp3, ringtone("c.m4r"), 0, 2}, {m.corruptMp3, ringtone("d.m4r"), 0, 2}},
       Action::kNone,
       kConvertFailed,
       {1, 0}},
      {"stop while paused",
       {{m.tone10Mp3, ringtone("e.m4r"), 0, 0}},
       Action::kStopWhilePaused,
       kConvertStopped,
       {0}},
      {"no tasks", {}, Action::kNone, kConvertFinished, {}},
  };
  for (const Case& c : cases) {
    PlugPtr<I_FfConverter> converter;
    ASSERT_TRUE(converter.Create("FfConverter"));
    ConvertEvents events;
    ConverterSetup setup{};
    setup.events = &events;
    converter->SetUp(&setup);
    for (const ConvertTask& t : c.tasks) {
      MediaProbeInfo probe{};
      PlugPtr<I_FfPreview> preview;
      ASSERT_TRUE(preview.Create("FfPreview"));
      preview->Probe(t.source.c_str(), &probe);  // the corrupt source keeps a zero probe
      CIInput input = fixtures::MakeInput(t.source, probe, t.start, t.length > 0 ? t.length : probe.duration);
      converter->AddTask(&t.output, &input);
    }
    ASSERT_TRUE(converter->Start()) << c.name;
    if (c.action == Action::kStopWhilePaused) {
      converter->Pause();
      converter->Stop();
      double seconds = 0;
      std::int32_t task = 0;
      EXPECT_EQ(converter->Poll(&seconds, &task), kConvertStopped) << c.name << ": Stop takes effect at once";
    }
    RunResult run = PollToEnd(converter.get(), static_cast<int>(c.tasks.size()));
    EXPECT_EQ(run.end, c.end) << c.name << "\n" << events.log;
    EXPECT_EQ(run.results, c.results) << c.name;
    for (std::size_t i = 0; i < c.tasks.size(); ++i) {
      EXPECT_EQ(fixtures::FileExists(c.tasks[i].output.outputPath), c.results[i] != 0)
          << c.name << ": task " << i << " leaves its file exactly when it produced it";
    }
    EXPECT_FALSE(events.offThread) << c.name << ": events come on the polling thread";
    if (!c.tasks.empty() && c.action == Action::kNone) {
      EXPECT_NE(events.log.find("Task 0"), std::string::npos) << c.name;
    }
  }
}

TEST(FfConverterProtocol, RingtoneProfileGivesAnIpodAacFile) {
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-ring");
  std::string path = out.path() + "tone.m4r";
  PlugPtr<I_FfConverter> converter;
  ASSERT_TRUE(converter.Create("FfConverter"));
  ConvertEvents events;
  ConverterSetup setup{};
  setup.events = &events;
  converter->SetUp(&setup);
  MediaProbeInfo probe = ProbeOrFail(m.tone10Mp3);
  CIInput input = fixtures::MakeInput(m.tone10Mp3, probe, 2, 6);
  TaskOutput output = fixtures::MakeRingtoneOutput(path);
  converter->AddTask(&output, &input);
  ASSERT_TRUE(converter->Start());
  RunResult run = PollToEnd(converter.get(), 1);
  ASSERT_EQ(run.end, kConvertFinished) << events.log;
  OutputFacts facts = ReadOutput(path);
  ASSERT_TRUE(facts.readable);
  EXPECT_EQ(facts.brand, "M4A ");
  EXPECT_EQ(facts.audioStreams, 1);
  EXPECT_EQ(facts.videoStreams, 0);
  EXPECT_EQ(facts.audioCodec, "aac");
  EXPECT_EQ(facts.sampleRate, 44100);
  EXPECT_EQ(facts.channels, 2);
  EXPECT_NEAR(facts.audioBitRate, 64000, 12000);
  EXPECT_NEAR(facts.duration, 6.0, 0.05);
  EXPECT_EQ(events.log.find("Refused"), std::string::npos) << "\"-async 1\" is allowed: " << events.log;
}

TEST(FfConverterProtocol, TrimmedVideoRangeLastsTheRangeWithinOneFrame) {
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-trim");
  std::string path = out.path() + "trim.mp4";
  PlugPtr<I_FfConverter> converter;
  ASSERT_TRUE(converter.Create("FfConverter"));
  ConvertEvents events;
  ConverterSetup setup{};
  setup.preview = 1;
  setup.previewWidth = 160;
  setup.previewHeight = 120;
  setup.events = &events;
  converter->SetUp(&setup);
  MediaProbeInfo probe = ProbeOrFail(m.halvesMp4);
  CIInput input = fixtures::MakeInput(m.halvesMp4, probe, 0.5, 1.2);
  TaskOutput output = fixtures::MakeOutput(path, "mp4", 0, "mpeg4", 176, 144, 25, 400, "libfaac", 44100, 2,
                                           96000, " -async 1 ");
  converter->AddTask(&output, &input);
  ASSERT_TRUE(converter->Start());
  RunResult run = PollToEnd(converter.get(), 1);
  ASSERT_EQ(run.end, kConvertFinished) << events.log;
  EXPECT_LE(run.maxSeconds, 1.2 + 1e-9) << "progress stays within the range";
  OutputFacts facts = ReadOutput(path);
  ASSERT_TRUE(facts.readable);
  EXPECT_EQ(facts.videoCodec, "mpeg4");
  EXPECT_EQ(facts.width, 176);
  EXPECT_EQ(facts.height, 144);
  EXPECT_NEAR(facts.videoSeconds, 1.2, 1.0 / 25 + 1e-6);
  EXPECT_NEAR(facts.videoFrames, 30, 1);

  // Preview frames: the SetUp size, top-down rows: the white half comes first.
  ASSERT_FALSE(events.frames.empty());
  const std::vector<std::uint8_t>& frame = events.frames.back();
  ASSERT_EQ(frame.size(), 160u * 120 * 3);
  EXPECT_GT(frame[160 * 3 * 5 + 30], 200) << "a top row is white";
  EXPECT_LT(frame[160 * 3 * 115 + 30], 50) << "a bottom row is black";
  EXPECT_FALSE(events.offThread);
}

TEST(FfConverterProtocol, RefusesParametersOutsideTheAllowList) {
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-extra");
  std::string path = out.path() + "extra.m4a";
  PlugPtr<I_FfConverter> converter;
  ASSERT_TRUE(converter.Create("FfConverter"));
  ConvertEvents events;
  ConverterSetup setup{};
  setup.events = &events;
  converter->SetUp(&setup);
  MediaProbeInfo probe = ProbeOrFail(m.tone10Mp3);
  CIInput input = fixtures::MakeInput(m.tone10Mp3, probe, 0, 2);
  TaskOutput output = fixtures::MakeOutput(path, "ipod", 1, "", 0, 0, 0, 0, "libfaac", 44100, 2, 64000,
                                           "-ab 128k -i /etc/passwd ; rm -rf / -async 1 ");
  converter->AddTask(&output, &input);
  ASSERT_TRUE(converter->Start());
  RunResult run = PollToEnd(converter.get(), 1);
  ASSERT_EQ(run.end, kConvertFinished) << events.log;
  EXPECT_NE(events.log.find("Refused converter parameter: -i"), std::string::npos) << events.log;
  EXPECT_NE(events.log.find("Refused converter parameter: rm"), std::string::npos) << events.log;
  EXPECT_NEAR(ReadOutput(path).audioBitRate, 128000, 20000) << "the allowed \"-ab 128k\" applies";
}

TEST(FfConverterProtocol, RefusesAnOutputPathThatFillsItsField) {
  const auto& m = GetMedia();
  PlugPtr<I_FfConverter> converter;
  ASSERT_TRUE(converter.Create("FfConverter"));
  ConverterSetup setup{};
  converter->SetUp(&setup);
  MediaProbeInfo probe = ProbeOrFail(m.tone10Mp3);
  CIInput input = fixtures::MakeInput(m.tone10Mp3, probe, 0, 1);
  TaskOutput output = fixtures::MakeRingtoneOutput("");
  std::memset(output.outputPath, 'a', sizeof(output.outputPath));  // no terminator anywhere
  converter->AddTask(&output, &input);
  ASSERT_TRUE(converter->Start());
  RunResult run = PollToEnd(converter.get(), 1);
  EXPECT_EQ(run.end, kConvertFailed);
  EXPECT_EQ(run.results, std::vector<std::int32_t>{0});
}

TEST(ExtraParams, ParsesAllowedOptionsAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::vector<std::string> refused;
    int audioBitRate;
  };
  const Case cases[] = {
      {" -async 1 ", {}, 0},
      {"-ab 96k -ar 22050", {}, 96000},
      {"-ab 96k; -f", {"-ab", "96k;", "-f"}, 0},
      {"-vf movie=/etc/passwd", {"-vf", "movie=/etc/passwd"}, 0},
      {"-async", {"-async"}, 0},
      {"-ab $(reboot)", {"-ab", "$(reboot)"}, 0},
  };
  for (const Case& c : cases) {
    ffmedia::ExtraParams params = ffmedia::ParseExtraParams(c.text);
    EXPECT_EQ(params.refused, c.refused) << c.text;
    EXPECT_EQ(params.audioBitRate.value_or(0), c.audioBitRate) << c.text;
  }
}

}  // namespace
