/*
 * Drives the ffmedia plug-in through its three modules, FfPreview, FfConverter and FfDVDInfo,
 * against real media files, and reads the results back with libavformat. A global environment
 * loads the library before the first test and frees it after the last. Converter tests fill a
 * CIInput and a TaskOutput from a probe, then go through SetUp, AddTask, Start and repeated Poll
 * calls; ConvertEvents records what arrives and on which thread. Preview tests open a record,
 * play, and wait on the position or on PreviewEvents, whose callbacks may come from another
 * thread. The ExtraParams test at the end calls the parser directly, without the plug-in.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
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
  // A fatal failure here makes GoogleTest skip the tests, so a library that does not load gives
  // one clear message instead of a failure in test after test.
  void SetUp() override {
    library_ = platform::LoadLibrary(SUITE_BUNDLE_DIR "/dll/ffmedia.so");
    ASSERT_NE(library_, nullptr) << platform::LastLoadError();
    GetMedia();
  }
  void TearDown() override { platform::FreeLibrary(library_); }

 private:
  void* library_ = nullptr;
};
// GoogleTest takes ownership of the environment, so nothing deletes it here. The variable exists
// to make the call run during static initialisation, because an environment has to be registered
// before RUN_ALL_TESTS.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new PluginEnvironment);

// Waits for a condition with a deadline; the interval only keeps the loop from spinning.
bool WaitFor(const std::function<bool()>& done, double seconds) {
  // The condition is tested before the deadline, so one that already holds succeeds even with no
  // time left. `done` runs at least once and may have side effects: PollToEnd does its polling
  // inside it.
  auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Uses EXPECT rather than ASSERT because it returns a value. After a failure the caller gets the
// zeroed record and goes on, so later checks may fail as a consequence.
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
  // Stays false when the file cannot be opened or its streams cannot be read; the other fields
  // then keep their zeros. With several streams of one kind, the codec and size fields describe
  // the last one.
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
  // avformat_open_input frees the context itself when it fails, so the early return has nothing to
  // close.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return facts;
  if (avformat_find_stream_info(format, nullptr) >= 0) {
    facts.readable = true;
    if (const AVDictionaryEntry* e = av_dict_get(format->metadata, "major_brand", nullptr, 0))
      facts.brand = e->value;
    // The container's duration counts in units of AV_TIME_BASE, a millionth of a second: 3500000
    // is 3.5 seconds.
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
        // A stream's duration counts ticks of its own time base, unlike the container's duration
        // above. For example, 15360 ticks of 1/12800 second are 1.2 seconds.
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
  // Keeps a copy of the pixels, so that the tests can look at a frame long after the callback has
  // returned.
  void OnFrame(const std::uint8_t* pixels, std::int32_t bytes) override {
    frames.emplace_back(pixels, pixels + bytes);
    offThread = offThread || std::this_thread::get_id() != owner;
  }
  void OnLog(const char* text) override {
    log += text;
    offThread = offThread || std::this_thread::get_id() != owner;
  }
  // Taken when the object is built, so it has to be created on the thread that polls. Once an
  // event has come on another thread, `offThread` stays true.
  std::thread::id owner = std::this_thread::get_id();
  std::vector<std::vector<std::uint8_t>> frames;
  std::string log;
  bool offThread = false;
};

// `end` is the last value Poll gave, `results` holds one number for each task, and `maxSeconds` is
// the highest progress reported while the run was still going.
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
        // Polling is what delivers the events to the caller, so the loop both waits for the end
        // and pumps frames and log lines. If the time runs out, `end` is still kConvertRunning and
        // the caller's comparison fails.
        run.end = converter->Poll(&seconds, &task);
        if (run.end == kConvertRunning) {
          run.sawRunning = true;
          run.maxSeconds = std::max(run.maxSeconds, seconds);
        }
        return run.end != kConvertRunning;
      },
      timeout);
  // The tests expect 0 or 1 as a task's result. Filling with -7 makes an entry that GetResults
  // leaves unwritten visible instead of letting it pass as a failed task.
  run.results.assign(static_cast<std::size_t>(taskCount), -7);
  EXPECT_TRUE(converter->GetResults(taskCount, run.results.data()));
  return run;
}

// The preview area a converter is set up with: none while zero.
struct PreviewArea {
  int width = 0, height = 0;
};

// Runs a new "FfConverter" over the tasks that `add` adds, to its end; the events record what
// it said.
RunResult RunConverter(const std::function<void(I_FfConverter*)>& add, int taskCount, ConvertEvents& events,
                       PreviewArea preview = {}) {
  // The converter is local, so it is gone when the function returns; frames and log survive
  // because `events` belongs to the caller.
  PlugPtr<I_FfConverter> converter;
  if (!converter.Create("FfConverter")) {
    ADD_FAILURE() << "no FfConverter";
    return {};
  }
  ConverterSetup setup{};
  // A width above zero switches the preview on; with the default area the converter is asked for
  // no frames.
  setup.preview = preview.width > 0 ? 1 : 0;
  setup.previewWidth = preview.width;
  setup.previewHeight = preview.height;
  setup.events = &events;
  converter->SetUp(&setup);
  // The tasks are added between SetUp and Start. `taskCount` must match the number of tasks `add`
  // adds, not the number of inputs, since it sizes the list of results.
  add(converter.get());
  if (!converter->Start()) {
    ADD_FAILURE() << "Start refused the task";
    return {};
  }
  return PollToEnd(converter.get(), taskCount);
}

RunResult ConvertOne(CIInput& input, TaskOutput& output, ConvertEvents& events, PreviewArea preview = {}) {
  return RunConverter([&](I_FfConverter* converter) { converter->AddTask(&output, &input); }, 1, events,
                      preview);
}

// ---------------------------------------------------------------------------------------
// Records

// On 64-bit builds only the pointer fields grow; nothing behind them gains padding.
TEST(FfMediaRecords, PointerFieldsShiftTheRestByTheirGrowthOnly) {
  // 4 where pointers have 8 bytes and 0 where they have 4. ConverterSetup then has 528 + 4 = 532
  // bytes, which is no multiple of 8, so the check passes only while the record is packed. A field
  // added to a record moves these numbers.
  constexpr std::size_t growth = sizeof(void*) - 4;
  EXPECT_EQ(sizeof(ConverterSetup), 528 + growth);
  EXPECT_EQ(offsetof(PreviewOpenRecord, crop), 4 + growth);
  EXPECT_EQ(offsetof(PreviewOpenRecord, displayWidth), 92 + growth);
  // With 8-byte pointers the input starts at 108, again no multiple of 8: natural alignment would
  // not put a member that needs 8-byte alignment there.
  EXPECT_EQ(offsetof(PreviewOpenRecord, input), 104 + growth);
  EXPECT_EQ(sizeof(PreviewOpenRecord), 2008 + growth);
}

TEST(FfMediaPlugin, RegistersTheThreeModules) {
  for (const char* name : {"FfConverter", "FfPreview", "FfDVDInfo"}) {
    I_Plug* module = CreatePlugByName(name);
    EXPECT_NE(module, nullptr) << name;
    // The module comes as a raw pointer here, without PlugPtr, so the test has to release it
    // itself.
    if (module) module->Release();
  }
}

// ---------------------------------------------------------------------------------------
// Probe

TEST(FfPreviewProbe, DescribesEachKindOfSource) {
  // One table covers good files, damaged files and sources that must be refused outright. For the
  // refused ones only `ok` counts; their other columns are fillers that are not compared.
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
      {"truncated", m.truncatedMp4, false, 0, 0, 0, "", 0},
      {"0.9 s", m.short09Wav, true, 0.9, 0, 1, "pcm_s16le", 0},
      {"1.0 s", m.exact1Wav, true, 1.0, 0, 1, "pcm_s16le", 0},
      {"more sound streams than the record holds", m.nineSoundsMka, true, 1.0, 0, 8, "pcm_s16le", 0},
      {"missing", m.folder + "missing.mp3", false, 0, 0, 0, "", 0},
      {"not a local file", "http://127.0.0.1:9/a.mp3", false, 0, 0, 0, "", 0},
      {"a device", "/dev/zero", false, 0, 0, 0, "", 0},
      {"a folder", m.folder, false, 0, 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    PlugPtr<I_FfPreview> preview;
    ASSERT_TRUE(preview.Create("FfPreview"));
    MediaProbeInfo info;
    std::memset(&info, 0x5A, sizeof(info));  // Probe must not rely on the caller's zeroing
    bool ok = preview->Probe(c.path.c_str(), &info);
    EXPECT_EQ(ok, c.ok) << c.name;
    // Stops when either side says failure, because a refused probe promises nothing about the
    // record's contents.
    if (!ok || !c.ok) continue;
    EXPECT_NEAR(info.duration, c.duration, 0.06) << c.name;
    EXPECT_EQ(info.videoCount, c.videoCount) << c.name;
    EXPECT_EQ(info.audioCount, c.audioCount) << c.name;
    if (c.audioCount) {
      EXPECT_STREQ(info.audio[0].codecName, c.audioCodec) << c.name;
      EXPECT_GT(info.audio[0].channels, 0) << c.name;
      // The sources with sound in this table are all expected at 44100 Hz, so the rate needs no
      // column. A new row with another rate would need one.
      EXPECT_EQ(info.audio[0].sampleRate, 44100) << c.name;
    }
    if (c.videoCount) {
      EXPECT_EQ(info.width, c.width) << c.name;
      // Integer division, so a rate such as 30000/1001 would give 29. The max keeps a zero
      // denominator from ending the test program with a division by zero.
      EXPECT_EQ(info.frameRateNum / std::max(1, info.frameRateDen), 25) << c.name;
      // Cross-multiplied, so 4 and 3 pass as well as 320 and 240: both products are 12 in the
      // first case and 960 in the second.
      EXPECT_EQ(info.aspectWidth * 3, info.aspectHeight * 4) << c.name;
      // The codec name must end inside its own field, or reading it as a string would run on into
      // the fields behind it.
      EXPECT_NE(std::memchr(info.videoCodecName, 0, sizeof(info.videoCodecName)), nullptr) << c.name;
    }
    EXPECT_EQ(info.subtitleCount, 0) << c.name;
  }
}

// A local playlist must not reach the network either: the allow-list holds for every open.
TEST(FfPreviewProbe, RefusesNestedOpensOfOtherProtocols) {
  platform::TempFolder temp("ffmedia-list");
  std::string list = temp.path() + "list.ffconcat";
  // The list is itself a local file, so its own open is allowed; the refusal has to come from the
  // address inside it.
  testsupport::WriteFile(list, "ffconcat version 1.0\nfile 'http://127.0.0.1:9/a.mp3'\n");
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

// Runs four task lists to their end and compares three accounts of each run: the overall end, the
// result of every task, and which files exist. One bad input makes the whole run end as failed,
// yet the good task before it keeps its result 1 and its file.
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
    // Each case gets a new converter, so no task or stop request carries over from the case
    // before.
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
      // A length of 0 in the table becomes the probed duration, so "b.m4r" is made from the whole
      // 4-second clip. The input lives only for this turn of the loop, while `c.tasks` keeps the
      // output record until the test ends.
      CIInput input = fixtures::MakeInput(t.source, probe, t.start, t.length > 0 ? t.length : probe.duration);
      converter->AddTask(&t.output, &input);
    }
    ASSERT_TRUE(converter->Start()) << c.name;
    // Stop comes while the run is paused. A converter that waited for Resume before it noticed the
    // stop would hang here, and the poll right after would still say that it is running.
    if (c.action == Action::kStopWhilePaused) {
      converter->Pause();
      converter->Stop();
      double seconds = 0;
      std::int32_t task = 0;
      EXPECT_EQ(converter->Poll(&seconds, &task), kConvertStopped) << c.name << ": Stop takes effect at once";
    }
    // The stopped case has already seen its end in the poll above, so this also checks that a
    // later poll repeats the end instead of losing it.
    RunResult run = PollToEnd(converter.get(), static_cast<int>(c.tasks.size()));
    EXPECT_EQ(run.end, c.end) << c.name << "\n" << events.log;
    EXPECT_EQ(run.results, c.results) << c.name;
    // Checked in both directions: a result of 1 without a file is wrong, and so is a file left by
    // a failed or stopped task.
    for (std::size_t i = 0; i < c.tasks.size(); ++i) {
      EXPECT_EQ(fixtures::Exists(c.tasks[i].output.outputPath), c.results[i] != 0)
          << c.name << ": task " << i << " leaves its file exactly when it produced it";
    }
    EXPECT_FALSE(events.offThread) << c.name << ": events come on the polling thread";
    // An empty list has no task to log, and a run stopped while paused may not have logged one
    // yet, so neither is asked for the "Task 0" text.
    if (!c.tasks.empty() && c.action == Action::kNone) {
      EXPECT_NE(events.log.find("Task 0"), std::string::npos) << c.name;
    }
  }
}

// The run ends while a poll delivers its events: the lines logged meanwhile still reach the
// caller before the poll that reports the end.
TEST(FfConverterProtocol, LinesLoggedDuringTheLastPollComeBeforeTheEnd) {
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-out");
  PlugPtr<I_FfConverter> converter;
  ASSERT_TRUE(converter.Create("FfConverter"));
  // Forces the rare order of events. The first log line, delivered inside a poll, resumes the
  // paused run and then holds that poll open until GetResults says that the run is over. What the
  // run logged meanwhile is still waiting when the callback returns.
  struct EndingEvents : ConvertEvents {
    void OnLog(const char* text) override {
      ConvertEvents::OnLog(text);
      // Later lines are only recorded. Without the flag each of them would resume and wait again.
      if (resumed) return;
      resumed = true;
      converter->Resume();
      while (!converter->GetResults(0, nullptr)) std::this_thread::yield();
    }
    I_FfConverter* converter = nullptr;
    bool resumed = false;
  } events;
  // Set before Start, because the first callback already uses the pointer.
  events.converter = converter.get();
  ConverterSetup setup{};
  setup.events = &events;
  converter->SetUp(&setup);
  MediaProbeInfo probe{};
  PlugPtr<I_FfPreview> preview;
  ASSERT_TRUE(preview.Create("FfPreview"));
  ASSERT_TRUE(preview->Probe(m.tone10Mp3.c_str(), &probe));
  const TaskOutput output = fixtures::MakeRingtoneOutput(out.path() + "last.m4r");
  const CIInput input = fixtures::MakeInput(m.tone10Mp3, probe, 0, 1);
  converter->AddTask(&output, &input);
  converter->Pause();  // the run waits until the first line is delivered
  ASSERT_TRUE(converter->Start());
  RunResult run = PollToEnd(converter.get(), 1);
  EXPECT_EQ(run.end, kConvertFinished) << events.log;
  EXPECT_TRUE(events.resumed);
  // PollToEnd stops at the first poll that reports an end. A "Done" line held back for a later
  // poll would therefore be missing from the log.
  EXPECT_NE(events.log.find(std::string("Done: ") + output.outputPath), std::string::npos) << events.log;
}

// The ringtone profile gives an iPod AAC file that lasts its ranges: one trimmed, several joined
// in order, or one whose sound starts after its pictures (the gap is silence, so that the sound
// stays in step with the pictures).
TEST(FfConverterProtocol, RingtoneProfileGivesAnIpodAacFileOfItsRanges) {
  // Each case makes one file from one or more ranges, and the length must be the sum of the
  // ranges: 1.5 + 2 = 3.5 seconds for the joined pair. The late sound still has to give the full 2
  // seconds.
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-ring");
  struct Range {
    std::string source;
    double start, length;
  };
  struct Case {
    const char* name;
    std::vector<Range> ranges;
    double duration;
    std::int64_t bitRateTolerance;  // silence takes fewer bits
  };
  const Case cases[] = {
      {"a trimmed song", {{m.tone10Mp3, 2, 6}}, 6.0, 12000},
      {"two inputs joined in order", {{m.tone10Mp3, 1, 1.5}, {m.clip4Mp4, 0, 2}}, 3.5, 12000},
      {"sound half a second after the pictures", {{m.lateSoundMp4, 0, 2}}, 2.0, 24000},
  };
  // Numbers the output files "0.m4r", "1.m4r" and so on, so that no case reads the file of
  // another.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = out.path() + std::to_string(n++) + ".m4r";
    std::vector<CIInput> inputs;
    for (const Range& range : c.ranges)
      inputs.push_back(
          fixtures::MakeInput(range.source, ProbeOrFail(range.source), range.start, range.length));
    TaskOutput output = fixtures::MakeRingtoneOutput(path);
    ConvertEvents events;
    RunResult run = RunConverter(
        [&](I_FfConverter* converter) {
          // Several inputs go into a single task, hence the task count of 1 below. `inputs` is
          // declared outside the lambda and so stays in place for the whole run.
          converter->AddMultiTask(&output, static_cast<std::int32_t>(inputs.size()), inputs.data());
        },
        1, events);
    ASSERT_EQ(run.end, kConvertFinished) << events.log;
    OutputFacts facts = ReadOutput(path);
    ASSERT_TRUE(facts.readable);
    // A brand has exactly four characters, so the trailing space belongs to it.
    EXPECT_EQ(facts.brand, "M4A ");
    EXPECT_EQ(facts.audioStreams, 1);
    EXPECT_EQ(facts.videoStreams, 0);
    EXPECT_EQ(facts.audioCodec, "aac");
    EXPECT_EQ(facts.sampleRate, 44100);
    EXPECT_EQ(facts.channels, 2);
    EXPECT_NEAR(facts.audioBitRate, 64000, c.bitRateTolerance);
    EXPECT_NEAR(facts.duration, c.duration, 0.05);
    EXPECT_EQ(events.log.find("Refused"), std::string::npos) << "\"-async 1\" is allowed: " << events.log;
  }
}

// The tags of a file, as TrackVault reads them when the file goes onto the device.
std::map<std::string, std::string> ReadTags(const std::string& path) {
  // A tag that the file lacks gets no entry. Comparing whole maps then finds a missing tag as well
  // as a wrong one.
  std::map<std::string, std::string> tags;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return tags;
  if (avformat_find_stream_info(format, nullptr) >= 0)
    for (const char* key : {"title", "artist", "album", "genre"})
      if (const AVDictionaryEntry* e = av_dict_get(format->metadata, key, nullptr, 0)) tags[key] = e->value;
  avformat_close_input(&format);
  return tags;
}

TEST(FfConverterProtocol, ConvertedFilesKeepTheSourcesTags) {
  // The sources cover both places where tags are found: on the file as a whole for FLAC, and on
  // the sound stream for Ogg. A converter that copied only the container's tags would fail the Ogg
  // case.
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-tags");
  const std::map<std::string, std::string> expected = {{"title", "Tagged Title"},
                                                       {"artist", "Tagged Artist"},
                                                       {"album", "Tagged Album"},
                                                       {"genre", "Tagged Genre"}};
  struct Case {
    const char* label;
    std::string source;
    const char* output;
    const char* format;
    const char* codec;
  };
  const Case cases[] = {
      {"FLAC to AAC", m.taggedFlac, "flac.m4a", "ipod", "libfaac"},
      {"FLAC to MP3", m.taggedFlac, "flac.mp3", "mp3", "libmp3lame"},
      {"Ogg (tags on the stream) to AAC", m.taggedOgg, "ogg.m4a", "ipod", "libfaac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = out.path() + c.output;
    MediaProbeInfo probe = ProbeOrFail(c.source);
    CIInput input = fixtures::MakeInput(c.source, probe, 0, 0);
    TaskOutput output = fixtures::MakeOutput(path, c.format, 1, "", 0, 0, 0, 0, c.codec, 44100, 2, 128000);
    ConvertEvents events;
    ASSERT_EQ(ConvertOne(input, output, events).end, kConvertFinished) << events.log;
    EXPECT_EQ(ReadTags(path), expected);
  }
}

// What libavcodec reads back from a converted picture stream.
struct PictureFacts {
  std::string pixelFormat;
  // -1 means that the value was never read, so a file that does not open cannot match an expected
  // profile or level.
  int profile = -1, level = -1, delay = -1;
  bool bFrames = false;
};

PictureFacts ReadPicture(const std::string& path) {
  PictureFacts facts;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return facts;
  // A file without usable stream information or without pictures gives a negative index. The
  // reading is then skipped, but the context is still closed at the end.
  int index = avformat_find_stream_info(format, nullptr) >= 0
                  ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                  : -1;
  if (index >= 0) {
    const AVCodecParameters* par = format->streams[index]->codecpar;
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format));
    // The name is null for a format that libavutil does not know, and a std::string must not be
    // built from null.
    facts.pixelFormat = name ? name : "";
    facts.profile = par->profile;
    facts.level = par->level;
    facts.delay = par->video_delay;
    // A B-frame shows as a packet whose presentation comes before its decoding order.
    AVPacket* packet = av_packet_alloc();
    while (packet && av_read_frame(format, packet) >= 0) {
      // With B-frames, the frames they refer to are decoded ahead of their turn, so their
      // presentation time lies beyond their decoding time; without reordering the two are equal.
      // Packets lacking either time say nothing and are passed over.
      if (packet->stream_index == index && packet->pts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE &&
          packet->pts > packet->dts)
        facts.bFrames = true;
      // av_read_frame hands over a reference with each packet. It has to be dropped before the
      // next read, or the data leaks.
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&format);
  return facts;
}

// The H.264 profiles of the devices give 8-bit 4:2:0 Baseline 3.0 without B-frames, whatever
// the source's colour format, and the probe reports what the playability test needs.
TEST(FfConverterProtocol, H264DeviceProfilesGiveWhatTheDevicesPlay) {
  // Converts three sources with four device profiles, twelve files in all. The sources differ in
  // chroma and H.264 profile, which shows that the result follows the device and not the source.
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-h264");
  struct Source {
    std::string path;
    std::int32_t profile;
    std::int16_t chroma;
  };
  const Source sources[] = {{m.h264Yuv444, FF_PROFILE_H264_HIGH_444_PREDICTIVE, 444},
                            {m.h264Yuv422, FF_PROFILE_H264_HIGH_422, 422},
                            {m.h264High, FF_PROFILE_H264_HIGH, 420}};
  struct Profile {
    const char* name;
    const char* format;
    int width, height;
  };
  // The H.264 profiles of the iPod video and of the iPhone and iPod touch.
  const Profile profiles[] = {{"ipod.mp4", "mp4", 320, 240},
                              {"ipod.m4v", "ipod", 320, 240},
                              {"tv.mp4", "mp4", 640, 480},
                              {"touch.mp4", "mp4", 480, 320}};
  int n = 0;
  for (const Source& source : sources) {
    // The probe of the source is checked first. If it misread the profile or chroma, the checks on
    // the converted files would say less.
    MediaProbeInfo probe = ProbeOrFail(source.path);
    EXPECT_EQ(probe.videoProfile, source.profile) << source.path;
    EXPECT_EQ(probe.videoChroma, source.chroma) << source.path;
    EXPECT_EQ(probe.videoBitDepth, 8) << source.path;
    for (const Profile& profile : profiles) {
      SCOPED_TRACE(source.path + " with " + profile.name);
      // The counter goes before the profile's name because the same four names come round again
      // for each source.
      const std::string path = out.path() + std::to_string(n++) + profile.name;
      CIInput input = fixtures::MakeInput(source.path, probe, 0, 0);
      TaskOutput output = fixtures::MakeOutput(path, profile.format, 0, "libx264", profile.width,
                                               profile.height, 30, 768000, "libfaac", 44100, 2, 128000);
      ConvertEvents events;
      ASSERT_EQ(ConvertOne(input, output, events).end, kConvertFinished) << events.log;
      PictureFacts facts = ReadPicture(path);
      EXPECT_EQ(facts.pixelFormat, "yuv420p");
      // Both are accepted because Constrained Baseline is Baseline with an additional restriction,
      // and libavcodec reports the two as different numbers.
      EXPECT_TRUE(facts.profile == FF_PROFILE_H264_BASELINE ||
                  facts.profile == FF_PROFILE_H264_CONSTRAINED_BASELINE)
          << avcodec_profile_name(AV_CODEC_ID_H264, facts.profile);
      // The level is stored as ten times its name: 30 is level 3.0, and 31 further down is level
      // 3.1.
      EXPECT_EQ(facts.level, 30);
      EXPECT_FALSE(facts.bFrames);
      // Reads the new file once more through the plug-in's own probe, so that its view of chroma
      // and level agrees with libavformat's.
      MediaProbeInfo converted = ProbeOrFail(path);
      EXPECT_EQ(converted.videoChroma, 420);
      EXPECT_EQ(converted.videoLevel, 30);
    }
  }
  // A profile may still name its own.
  const std::string path = out.path() + "main.mp4";
  // The extra parameters replace the default profile and level. The pixel format is not among
  // them, so even the 4:4:4 source must still come out as yuv420p.
  MediaProbeInfo probe = ProbeOrFail(m.h264Yuv444);
  CIInput input = fixtures::MakeInput(m.h264Yuv444, probe, 0, 0);
  TaskOutput output = fixtures::MakeOutput(path, "mp4", 0, "libx264", 320, 240, 30, 768000, "libfaac", 44100,
                                           2, 128000, "-profile:v main -level 3.1");
  ConvertEvents events;
  ASSERT_EQ(ConvertOne(input, output, events).end, kConvertFinished) << events.log;
  PictureFacts facts = ReadPicture(path);
  EXPECT_EQ(facts.profile, FF_PROFILE_H264_MAIN);
  EXPECT_EQ(facts.level, 31);
  EXPECT_EQ(facts.pixelFormat, "yuv420p");
}

// A 16:9 picture in the 4:3 preview area keeps its shape: black bands above and below.
TEST(FfConverterProtocol, PreviewKeepsThePicturesAspect) {
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-wide");
  MediaProbeInfo probe = ProbeOrFail(m.wideWhiteMp4);
  CIInput input = fixtures::MakeInput(m.wideWhiteMp4, probe, 0, 0);
  // Kept at the source size: the output is 16:9 too.
  TaskOutput output = fixtures::MakeOutput(out.path() + "wide.mp4", "mp4", 0, "mpeg4", 0, 0, 25, 800000,
                                           "libfaac", 44100, 2, 96000);
  ConvertEvents events;
  RunResult run = ConvertOne(input, output, events, {320, 240});
  ASSERT_EQ(run.end, kConvertFinished) << events.log;
  ASSERT_FALSE(events.frames.empty());
  const std::vector<std::uint8_t>& frame = events.frames.back();
  // Three bytes for each pixel and no padding at the end of a row: 320 x 240 x 3 = 230400 bytes.
  // The index in `pixel` relies on this.
  ASSERT_EQ(frame.size(), 320u * 240 * 3);
  auto pixel = [&](int x, int y) { return frame[(static_cast<std::size_t>(y) * 320 + x) * 3]; };
  // 320 wide at 16:9 is 180 high: rows 30 to 209 hold the picture.
  for (int x : {0, 160, 319}) {
    // The sampled rows keep three or more pixels away from the borders at 30 and 210, because
    // scaling and lossy coding blur the edge. For the same reason the limits are 30 and 200 rather
    // than pure black and white.
    EXPECT_LT(pixel(x, 2), 30) << "black band above, x " << x;
    EXPECT_LT(pixel(x, 27), 30) << "black band above, x " << x;
    EXPECT_GT(pixel(x, 33), 200) << "picture, x " << x;
    EXPECT_GT(pixel(x, 206), 200) << "picture, x " << x;
    EXPECT_LT(pixel(x, 212), 30) << "black band below, x " << x;
    EXPECT_LT(pixel(x, 237), 30) << "black band below, x " << x;
  }
}

TEST(FfConverterProtocol, TrimmedVideoRangeLastsTheRangeWithinOneFrame) {
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-trim");
  std::string path = out.path() + "trim.mp4";
  MediaProbeInfo probe = ProbeOrFail(m.halvesMp4);
  CIInput input = fixtures::MakeInput(m.halvesMp4, probe, 0.5, 1.2);
  TaskOutput output = fixtures::MakeOutput(path, "mp4", 0, "mpeg4", 176, 144, 25, 400, "libfaac", 44100, 2,
                                           96000, " -async 1 ");
  ConvertEvents events;
  RunResult run = ConvertOne(input, output, events, {160, 120});
  ASSERT_EQ(run.end, kConvertFinished) << events.log;
  // Progress counts from the start of the range: it may reach 1.2, not the 1.7 seconds where the
  // range ends in the source.
  EXPECT_LE(run.maxSeconds, 1.2 + 1e-9) << "progress stays within the range";
  OutputFacts facts = ReadOutput(path);
  ASSERT_TRUE(facts.readable);
  EXPECT_EQ(facts.videoCodec, "mpeg4");
  EXPECT_EQ(facts.width, 176);
  EXPECT_EQ(facts.height, 144);
  // One frame lasts 1/25 = 0.04 second, which is the tolerance; the tiny addition absorbs
  // rounding. At that rate 1.2 seconds are 30 frames, as the next check expects.
  EXPECT_NEAR(facts.videoSeconds, 1.2, 1.0 / 25 + 1e-6);
  EXPECT_NEAR(facts.videoFrames, 30, 1);

  // Preview frames: the SetUp size, top-down rows: the white half comes first.
  ASSERT_FALSE(events.frames.empty());
  const std::vector<std::uint8_t>& frame = events.frames.back();
  ASSERT_EQ(frame.size(), 160u * 120 * 3);
  // The index is row 5, column 10: 160 x 3 bytes for each row, then 30 / 3 = 10 pixels in. The
  // check below looks at row 115 of 120 in the same column.
  EXPECT_GT(frame[160 * 3 * 5 + 30], 200) << "a top row is white";
  EXPECT_LT(frame[160 * 3 * 115 + 30], 50) << "a bottom row is black";
  EXPECT_FALSE(events.offThread);
}

TEST(FfConverterProtocol, CropsToThePictureRectangle) {
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-crop");
  MediaProbeInfo probe = ProbeOrFail(m.halvesMp4);
  // The source is white above and black below, so the picture tells whether the rectangle was
  // applied.
  CIInput input = fixtures::MakeInput(m.halvesMp4, probe, 0, 1);
  // The white top half, in the coordinates of the 176x144 output.
  input.picture = {1, 0, 0, 176, 72};
  TaskOutput output = fixtures::MakeOutput(out.path() + "crop.mp4", "mp4", 0, "mpeg4", 176, 144, 25, 400,
                                           "libfaac", 44100, 2, 96000);
  ConvertEvents events;
  RunResult run = ConvertOne(input, output, events, {160, 120});
  ASSERT_EQ(run.end, kConvertFinished) << events.log;
  ASSERT_FALSE(events.frames.empty());
  // Row 115 is black when this source is shown uncropped, as in the trimming test. It can be white
  // only if the top half was stretched over the whole picture.
  EXPECT_GT(events.frames.back()[160 * 3 * 115 + 30], 200) << "the bottom rows are white too";
  // The rectangle is 72 rows high, but the output keeps the 144 that the task asked for.
  EXPECT_EQ(ReadOutput(out.path() + "crop.mp4").height, 144);
}

TEST(FfConverterProtocol, RefusesParametersOutsideTheAllowList) {
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-extra");
  std::string path = out.path() + "extra.m4a";
  MediaProbeInfo probe = ProbeOrFail(m.tone10Mp3);
  CIInput input = fixtures::MakeInput(m.tone10Mp3, probe, 0, 2);
  // Mixes allowed options with a second input and shell text. The task itself asks for 64000 bits
  // a second and the text for 128k, so the bit rate of the file shows which of the two won.
  TaskOutput output = fixtures::MakeOutput(path, "ipod", 1, "", 0, 0, 0, 0, "libfaac", 44100, 2, 64000,
                                           "-ab 128k -i /etc/passwd ; rm -rf / -async 1 ");
  ConvertEvents events;
  RunResult run = ConvertOne(input, output, events);
  // Refused words are logged and skipped; they must not make the conversion fail.
  ASSERT_EQ(run.end, kConvertFinished) << events.log;
  EXPECT_NE(events.log.find("Refused converter parameter: -i"), std::string::npos) << events.log;
  EXPECT_NE(events.log.find("Refused converter parameter: rm"), std::string::npos) << events.log;
  EXPECT_NEAR(ReadOutput(path).audioBitRate, 128000, 20000) << "the allowed \"-ab 128k\" applies";
}

TEST(FfConverterProtocol, RefusesAnOutputPathThatFillsItsField) {
  const auto& m = GetMedia();
  MediaProbeInfo probe = ProbeOrFail(m.tone10Mp3);
  CIInput input = fixtures::MakeInput(m.tone10Mp3, probe, 0, 1);
  TaskOutput output = fixtures::MakeRingtoneOutput("");
  // A reader that looks for the end of the string would run past the field into the rest of the
  // record, so the missing terminator has to be noticed first.
  std::memset(output.outputPath, 'a', sizeof(output.outputPath));  // no terminator anywhere
  ConvertEvents events;
  RunResult run = ConvertOne(input, output, events);
  // Start still accepts the task, since ConvertOne would add a failure of its own otherwise. The
  // refusal shows up as the task's failure.
  EXPECT_EQ(run.end, kConvertFailed);
  EXPECT_EQ(run.results, std::vector<std::int32_t>{0});
}

// ---------------------------------------------------------------------------------------
// Disc

constexpr double kGroupSeconds = 0.65;

TEST(FfDvdInfo, ListsTitlesChaptersAndStreamsMatchingTheProbe) {
  // Reads the fixture disc in two ways, through FfDVDInfo and through a "dvd:" address, and
  // requires the two to agree. Stream ids matter most here: a stream chosen from the title list is
  // later looked up by its id in the probed source.
  const auto& m = GetMedia();
  PlugPtr<I_FfDVDInfo> dvd;
  ASSERT_TRUE(dvd.Create("FfDVDInfo"));
  dvd->AuthorizeDrive(m.dvd.substr(0, 2).c_str());
  ASSERT_TRUE(dvd->OpenDisc(m.dvd.c_str()));
  // Static because the callbacks are lambdas without captures, and such a lambda can still reach a
  // static variable.
  static int progressCalls = 0;
  // 0 lets the reading go on; the cancel test below answers 1 to end it.
  dvd->SetCancelQuery([]() -> std::int32_t { return 0; });
  dvd->SetMenuProgress([](std::int32_t, std::int32_t) -> std::int32_t {
    ++progressCalls;
    return 1;
  });
  dvd->SetLoadMode(1);
  struct Case {
    int titleSet;
    int number;
    double length;
    std::vector<double> chapters;
    int subtitles;
  };
  const Case cases[] = {{1, 1, 6.0, {2.0, 2.0, 2.0}, 1}, {2, 2, 4.0, {2.0, 2.0}, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(dvd->OpenTitleSet(c.titleSet)) << c.titleSet;
    ASSERT_EQ(dvd->GetTitleCount(), 1) << c.titleSet;
    // Index 0 counts within the opened title set, while the title number counts across the disc.
    // The only title of set 2 is therefore number 2.
    EXPECT_EQ(dvd->GetTitleNumber(0), c.number);
    EXPECT_NEAR(dvd->GetTitleLength(0), c.length, 0.3) << c.titleSet;
    ASSERT_EQ(dvd->GetChapterCount(0), static_cast<int>(c.chapters.size())) << c.titleSet;
    double sum = 0;
    for (std::size_t k = 0; k < c.chapters.size(); ++k) {
      // The authoring puts chapter marks on picture-group borders (0.6 s here).
      double length = dvd->GetChapterLength(0, static_cast<int>(k));
      EXPECT_NEAR(length, c.chapters[k], kGroupSeconds) << c.titleSet << "/" << k;
      sum += length;
    }
    // Single chapter marks may shift to a neighbouring picture group, but what one chapter loses
    // the next one gains. The sum can thus be held to 0.05 second although each chapter gets 0.65.
    EXPECT_NEAR(sum, dvd->GetTitleLength(0), 0.05);
    DvdVideoAttributes video{};
    ASSERT_TRUE(dvd->GetVideoAttributes(&video));
    EXPECT_EQ(video.codecId, 2) << "MPEG2";
    EXPECT_EQ(video.height, 576);
    ASSERT_EQ(dvd->GetAudioCount(0), 1);
    DvdAudioAttributes audio{};
    ASSERT_TRUE(dvd->GetAudioAttributes(0, 0, &audio));
    EXPECT_EQ(audio.codecId, 1) << "AC3";
    ASSERT_EQ(dvd->GetSubtitleCount(0), c.subtitles);
    DvdSubtitleAttributes subtitle{};
    if (c.subtitles) {
      ASSERT_TRUE(dvd->GetSubtitleAttributes(0, 0, &subtitle));
      EXPECT_EQ(subtitle.streamId, 0x20);
      EXPECT_STREQ(subtitle.language, "en");
    }
    // The only sound stream is index 0, so index 1 lies just past the end and must be refused.
    EXPECT_FALSE(dvd->GetAudioAttributes(0, 1, &audio)) << "no second stream";

    // The same title through the "dvd:" address: the ids agree, so the choice carries over.
    std::string address = "dvd:" + m.dvd + "/" + std::to_string(c.number);
    MediaProbeInfo probe = ProbeOrFail(address);
    EXPECT_EQ(probe.videoCount, 1) << address;
    EXPECT_EQ(probe.width, 720) << address;
    ASSERT_EQ(probe.audioCount, 1) << address;
    EXPECT_EQ(probe.audio[0].id, audio.streamId) << address;
    EXPECT_STREQ(probe.audio[0].codecName, "ac3");
    EXPECT_NEAR(probe.duration, c.length, 0.3) << address;
    EXPECT_EQ(probe.mediaFlags & kMediaFromDisc, kMediaFromDisc);
    ASSERT_EQ(probe.subtitleCount, c.subtitles) << address;
    if (c.subtitles) {
      EXPECT_EQ(probe.subtitles[0].id, subtitle.streamId);
      EXPECT_STREQ(probe.subtitles[0].text, "dvdsub") << "a disc stream has no language of its own";
    }

    // Chapters in an address count from 1 and GetChapterLength counts from 0, so ":2" goes with
    // index 1.
    MediaProbeInfo chapter = ProbeOrFail(address + ":2");
    EXPECT_NEAR(chapter.duration, dvd->GetChapterLength(0, 1), 0.05) << address << ":2";
  }
  EXPECT_GT(progressCalls, 0);
  EXPECT_FALSE(dvd->OpenTitleSet(3));

  PlugPtr<I_FfPreview> preview;
  ASSERT_TRUE(preview.Create("FfPreview"));
  MediaProbeInfo info{};
  // In turn: a title that does not exist, a chapter beyond the title's three, a title that is no
  // number, and a folder that holds no disc.
  for (const std::string& bad :
       {"dvd:" + m.dvd + "/9", "dvd:" + m.dvd + "/1:7", "dvd:" + m.dvd + "/x", "dvd:" + m.folder + "/1"})
    EXPECT_FALSE(preview->Probe(bad.c_str(), &info)) << bad;
}

TEST(FfDvdInfo, CancelEndsTheTitleSetParse) {
  const auto& m = GetMedia();
  PlugPtr<I_FfDVDInfo> dvd;
  ASSERT_TRUE(dvd.Create("FfDVDInfo"));
  ASSERT_TRUE(dvd->OpenDisc(m.dvd.c_str()));
  // The query says "cancel" from its first call. The parse must then fail as a whole and leave no
  // half-read titles, hence the count of 0.
  dvd->SetCancelQuery([]() -> std::int32_t { return 1; });
  EXPECT_FALSE(dvd->OpenTitleSet(1));
  EXPECT_EQ(dvd->GetTitleCount(), 0);
  EXPECT_FALSE(dvd->OpenDisc((m.folder + "nowhere").c_str()));
}

TEST(FfConverterProtocol, ConvertsADiscChapter) {
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-disc");
  std::string path = out.path() + "chapter.m4r";
  std::string address = "dvd:" + m.dvd + "/1:3";
  MediaProbeInfo probe = ProbeOrFail(address);
  // The address already narrows the source to chapter 3, so the range runs from 0 to the chapter's
  // own duration and not from its place in the title.
  CIInput input = fixtures::MakeInput(address, probe, 0, probe.duration);
  TaskOutput output = fixtures::MakeRingtoneOutput(path);
  ConvertEvents events;
  RunResult run = ConvertOne(input, output, events);
  ASSERT_EQ(run.end, kConvertFinished) << events.log;
  EXPECT_NEAR(ReadOutput(path).duration, probe.duration, 0.1);
  EXPECT_NEAR(probe.duration, 2.0, kGroupSeconds);
}

// ---------------------------------------------------------------------------------------
// Preview

// The preview's caller: counts what arrives, from any thread.
class PreviewEvents : public FfPreviewEvent {
 public:
  void OnFrame(const std::uint8_t* pixels, std::int32_t bytes) override { Keep(&main, pixels, bytes); }
  void OnCropFrame(const std::uint8_t* pixels, std::int32_t bytes) override { Keep(&crop, pixels, bytes); }
  void OnMarkFrame(const std::uint8_t* pixels, std::int32_t bytes) override { Keep(&mark, pixels, bytes); }
  void OnLog(const char* text) override {
    std::lock_guard<std::mutex> lock(mutex);
    log += text;
    Count();
  }
  void OnAudioFormat(std::int32_t rate, std::int32_t channelCount, std::int32_t bits) override {
    // Plain stores are enough here because these fields are atomic. The frames and the log are
    // not, and need the mutex.
    sampleRate = rate;
    channels = channelCount;
    bitsPerSample = bits;
    Count();
  }
  void OnAudioSamples(const std::uint8_t*, std::int32_t bytes) override {
    sampleBytes += bytes;
    Count();
  }

  void Keep(std::vector<std::uint8_t>* target, const std::uint8_t* pixels, std::int32_t bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    // Replaces the frame before it, so each of the three vectors holds only the latest picture of
    // its kind.
    target->assign(pixels, pixels + bytes);
    Count();
  }
  void Count() {
    ++events;
    // Every callback ends up here. A test sets `closed` once Close or Release has returned, and
    // from then on an event of any kind counts as a late one.
    if (closed) ++afterClose;
  }

  std::mutex mutex;  // guards the frames and the log
  std::vector<std::uint8_t> main, crop, mark;
  std::string log;
  std::atomic<int> sampleRate{0}, channels{0}, bitsPerSample{0};
  std::atomic<std::int64_t> sampleBytes{0};
  std::atomic<int> events{0}, afterClose{0};
  std::atomic<bool> closed{false};
};

PreviewOpenRecord MakeOpenRecord(PreviewEvents* events, const std::string& path, double start,
                                 double length) {
  // Zeroed, so main, crop and mark pictures stay off until a test fills in the sizes or switches
  // it wants.
  PreviewOpenRecord record{};
  record.events = events;
  record.recordVersion = 1;
  MediaProbeInfo probe = ProbeOrFail(path);
  // A length of 0 stands for the whole probed duration. `start` is not subtracted from it, so the
  // tests that pass 0 also start at 0.
  record.input = fixtures::MakeInput(path, probe, start, length > 0 ? length : probe.duration);
  return record;
}

double Position(I_FfPreview* preview, std::int32_t* result = nullptr) {
  // Starts at -1, which lies before any position the tests wait for. If GetPosition writes
  // nothing, no wait can succeed by accident.
  double seconds = -1;
  std::int32_t r = preview->GetPosition(&seconds);
  if (result) *result = r;
  return seconds;
}

// Waits until a playback of a picture-only source, which runs on the wall clock, has gone on
// for `seconds`: time passes without a fixed sleep.
void LetPlaybackTimePass(double seconds) {
  PlugPtr<I_FfPreview> silent;
  ASSERT_TRUE(silent.Create("FfPreview"));
  PreviewEvents events;
  PreviewOpenRecord record = MakeOpenRecord(&events, GetMedia().videoOnlyMp4, 0, 0);
  record.mainWidth = 16;
  record.mainHeight = 12;
  ASSERT_TRUE(silent->Open(&record)) << events.log;
  silent->Play();
  // The source lasts 2 seconds, so `seconds` has to stay below that. A failed ASSERT leaves only
  // this helper, and the calling test goes on.
  ASSERT_TRUE(WaitFor([&] { return Position(silent.get()) >= seconds; }, 10));
}

// A preview and the events it reports to.
class FfPreviewPlayback : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(preview.Create("FfPreview")); }

  // Declared before the preview, which (with its playing thread) must end before they go.
  PreviewEvents events;
  PlugPtr<I_FfPreview> preview;
};

TEST_F(FfPreviewPlayback, PositionIsAbsoluteWithinATrimmedRange) {
  const auto& m = GetMedia();
  // The range is 2.0 to 3.0 of a 10-second song. Positions are expected in the song's own time:
  // 2.0 before Play and 3.0 at the end, not 0 and 1.
  PreviewOpenRecord record = MakeOpenRecord(&events, m.tone10Mp3, 2.0, 1.0);
  ASSERT_TRUE(preview->Open(&record)) << events.log;
  EXPECT_EQ(events.sampleRate, 44100);
  EXPECT_EQ(events.channels, 2);
  EXPECT_EQ(events.bitsPerSample, 16);
  std::int32_t result = -1;
  EXPECT_NEAR(Position(preview.get(), &result), 2.0, 0.05);
  EXPECT_EQ(result, 0);

  preview->Play();
  ASSERT_TRUE(WaitFor([&] { return Position(preview.get()) >= 2.3; }, 10));
  double during = Position(preview.get(), &result);
  EXPECT_GE(during, 2.3);
  EXPECT_LT(during, 3.0);
  ASSERT_TRUE(WaitFor(
      [&] {
        // A null pointer has to be accepted while something plays. It is put inside the wait so
        // that it is tried at many moments of the playback.
        preview->GetPosition(nullptr);
        // The comma first refreshes `result` and then tests it. It is 0 during the playback and
        // something else once the range has ended.
        return Position(preview.get(), &result), result != 0;
      },
      10))
      << "the end of the range ends playback";
  EXPECT_NEAR(Position(preview.get()), 3.0, 0.05);
  // The samples played are the samples reported: one second of 16-bit stereo.
  EXPECT_NEAR(static_cast<double>(events.sampleBytes), 44100.0 * 4, 44100.0 * 4 * 0.05);
  preview->Close();
}

TEST_F(FfPreviewPlayback, SeeksInAbsoluteSecondsAndPausesTheClock) {
  const auto& m = GetMedia();
  PreviewOpenRecord record = MakeOpenRecord(&events, m.tone10Mp3, 0, 0);
  ASSERT_TRUE(preview->Open(&record)) << events.log;
  preview->Play();
  preview->Seek(6);
  ASSERT_TRUE(WaitFor([&] { return Position(preview.get()) >= 6.1; }, 10));
  EXPECT_LT(Position(preview.get()), 7.0);
  preview->Pause();
  double paused = Position(preview.get());
  // Time passes while paused: let a silent playback (on the wall clock) run a little.
  LetPlaybackTimePass(0.3);
  // At least 0.3 second has gone by, ten times the tolerance, so a clock that went on running
  // would be noticed.
  EXPECT_NEAR(Position(preview.get()), paused, 0.03) << "the clock stands still while paused";
  preview->Play();
  // Play after Pause must carry on from the paused position. A restart from 0 could not pass 6
  // seconds in time, because the source plays at normal speed and the wait would run close to its
  // limit.
  ASSERT_TRUE(WaitFor([&] { return Position(preview.get()) > paused + 0.2; }, 10));
}

TEST_F(FfPreviewPlayback, FramesComeBottomUpAtTheRecordSizes) {
  const auto& m = GetMedia();
  PreviewOpenRecord record = MakeOpenRecord(&events, m.halvesMp4, 0, 0);
  record.mainWidth = 160;
  record.mainHeight = 120;
  record.mark = 1;
  record.displayWidth = 80;
  record.displayHeight = 60;
  ASSERT_TRUE(preview->Open(&record)) << events.log;
  preview->Play();
  ASSERT_TRUE(WaitFor(
      [&] {
        // Frames arrive from the playing thread, so even asking whether a vector is empty needs
        // the lock.
        std::lock_guard<std::mutex> lock(events.mutex);
        return !events.main.empty() && !events.mark.empty();
      },
      10));
  // Closed before the frames are read without the lock; no callback may change them after that.
  preview->Close();
  ASSERT_EQ(events.main.size(), 160u * 120 * 3);
  ASSERT_EQ(events.mark.size(), 80u * 60 * 3);
  EXPECT_TRUE(events.crop.empty()) << "no crop frames unless asked";
  // The same two bytes as in the converter's trimming test, with the opposite result: the
  // preview's rows start at the bottom, the converter's at the top.
  EXPECT_LT(events.main[160 * 3 * 5 + 30], 50) << "the first rows are the bottom: black";
  EXPECT_GT(events.main[160 * 3 * 115 + 30], 200) << "the last rows are the top: white";
}

TEST_F(FfPreviewPlayback, NoEventAfterCloseOrRelease) {
  const auto& m = GetMedia();
  PreviewOpenRecord record = MakeOpenRecord(&events, m.halvesMp4, 0, 0);
  record.mainWidth = 160;
  record.mainHeight = 120;
  ASSERT_TRUE(preview->Open(&record));
  preview->Play();
  ASSERT_TRUE(WaitFor([&] { return events.sampleBytes > 0; }, 10));
  preview->Close();
  events.closed = true;
  // Declared outside the block so that it outlives the released module. A late callback then still
  // finds a valid object and is counted.
  PreviewEvents releasedEvents;
  {
    // A raw pointer, because this test calls Release itself to see what it does to a running
    // playback; a PlugPtr would release once more at its end.
    I_FfPreview* released = static_cast<I_FfPreview*>(CreatePlugByName("FfPreview"));
    ASSERT_NE(released, nullptr);
    PreviewOpenRecord releasedRecord = MakeOpenRecord(&releasedEvents, m.tone10Mp3, 0, 0);
    ASSERT_TRUE(released->Open(&releasedRecord));
    released->Play();
    ASSERT_TRUE(WaitFor([&] { return releasedEvents.sampleBytes > 0; }, 10));
    released->Release();
    releasedEvents.closed = true;
  }
  // Give stray threads the time of another playback to show themselves.
  LetPlaybackTimePass(0.3);
  EXPECT_EQ(events.afterClose, 0) << "after Close";
  EXPECT_EQ(releasedEvents.afterClose, 0) << "after Release";
}

TEST_F(FfPreviewPlayback, PlaysADiscTitleRangeToItsEnd) {
  // The range takes the second from 1.0 to 2.0 of title 2, so playback has to end at 2.0.
  const auto& m = GetMedia();
  PreviewOpenRecord record = MakeOpenRecord(&events, "dvd:" + m.dvd + "/2", 1.0, 1.0);
  record.mark = 1;
  record.displayWidth = 96;
  record.displayHeight = 72;
  ASSERT_TRUE(preview->Open(&record)) << events.log;
  EXPECT_EQ(events.sampleRate, 48000);
  preview->Play();
  std::int32_t result = 0;
  ASSERT_TRUE(WaitFor([&] { return Position(preview.get(), &result), result != 0; }, 10));
  EXPECT_NEAR(Position(preview.get()), 2.0, 0.05);
  // The preview is still open at this point, so the frame is read under the lock.
  std::lock_guard<std::mutex> lock(events.mutex);
  EXPECT_EQ(events.mark.size(), 96u * 72 * 3);
}

TEST_F(FfPreviewPlayback, RefusesWhatItCannotPlay) {
  const auto& m = GetMedia();
  // Built from a good file first, because a failed probe would itself count as a test failure.
  // Only the path is then replaced, and the + 1 copies the terminator with it.
  PreviewOpenRecord record = MakeOpenRecord(&events, m.tone10Mp3, 0, 0);
  std::memcpy(record.input.path, m.corruptMp3.c_str(), m.corruptMp3.size() + 1);
  EXPECT_FALSE(preview->Open(&record));
  std::memset(record.input.path, 'a', sizeof(record.input.path));
  EXPECT_FALSE(preview->Open(&record));
  EXPECT_FALSE(preview->Open(nullptr));
  double seconds = -1;
  // None of the three refused opens may leave something half open that reports a position.
  EXPECT_NE(preview->GetPosition(&seconds), 0) << "nothing is open";
}

TEST(FfConverterProtocol, AFailedTaskLeavesAnExistingFileAndNoPieces) {
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-keep");
  std::string keep = out.path() + "keep.m4r";
  testsupport::WriteFile(keep, "old");
  struct Case {
    const char* name;
    std::string source;
    std::string output;
  };
  const Case cases[] = {
      {"corrupt source over an existing file", m.corruptMp3, keep},
      {"output over its own source", keep, keep},
  };
  for (const Case& c : cases) {
    // The probe stays zeroed on purpose: neither the corrupt song nor a file holding just "old"
    // can be probed.
    MediaProbeInfo probe{};
    CIInput input = fixtures::MakeInput(c.source, probe, 0, 1);
    TaskOutput output = fixtures::MakeRingtoneOutput(c.output);
    ConvertEvents events;
    RunResult run = ConvertOne(input, output, events);
    EXPECT_EQ(run.results, std::vector<std::int32_t>{0}) << c.name;
    EXPECT_EQ(fixtures::ReadFile(keep), "old") << c.name;
  }
  // Stopped in the middle: no piece of the unfinished file stays behind.
  {
    MediaProbeInfo probe = ProbeOrFail(m.tone10Mp3);
    CIInput input = fixtures::MakeInput(m.tone10Mp3, probe, 0, 10);
    TaskOutput output = fixtures::MakeRingtoneOutput(keep);
    PlugPtr<I_FfConverter> converter;
    ASSERT_TRUE(converter.Create("FfConverter"));
    ConverterSetup setup{};
    // No event receiver is set in this run, so the converter also has to work without one.
    converter->SetUp(&setup);
    converter->AddTask(&output, &input);
    ASSERT_TRUE(converter->Start());
    ASSERT_TRUE(WaitFor(
        [&] {
          double seconds = 0;
          std::int32_t task = 0;
          // Waits for the first progress, so that Stop arrives while the output is being written.
          // The wait also ends if the run is over early; the kConvertStopped check below then
          // fails.
          return converter->Poll(&seconds, &task) != kConvertRunning || seconds > 0;
        },
        30));
    converter->Stop();
    double seconds = 0;
    std::int32_t task = 0;
    EXPECT_EQ(converter->Poll(&seconds, &task), kConvertStopped);
  }
  // The old file must survive a stop too, so the unfinished output may not be written straight
  // over it.
  EXPECT_EQ(fixtures::ReadFile(keep), "old");
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "only the old file is left";
}

TEST(FfConverterProtocol, DrawsTheChosenDiscSubtitle) {
  const auto& m = GetMedia();
  platform::TempFolder out("ffmedia-subtitle");
  std::string address = "dvd:" + m.dvd + "/1";
  MediaProbeInfo probe = ProbeOrFail(address);
  ASSERT_EQ(probe.subtitleCount, 1);
  // The box spans x 100-620 and y 400-500 of 720x576; the picture lies in the 192x144 preview
  // at its display aspect, centred.
  ASSERT_GT(probe.aspectWidth, 0);
  ASSERT_GT(probe.aspectHeight, 0);
  const double aspect = double(probe.aspectWidth) / probe.aspectHeight;
  // At 4:3 the picture fills all 144 rows and `top` is 0. At 16:9 it is 192 / 1.78 = 108 rows high
  // and `top` is 18.
  const double shownHeight = std::min(144.0, 192 / aspect), top = (144 - shownHeight) / 2;
  // Source row 450 is the middle of the box. It lands on preview row 112 at 4:3 and on row 102 at
  // 16:9.
  const int boxRow = static_cast<int>(top + shownHeight * 450 / 576);
  // Column 96 is the middle of the 192, well inside the box. The + 1 picks the middle byte of the
  // pixel, which is green whether the order is RGB or BGR.
  auto boxPixel = [&](const std::vector<std::uint8_t>& frame) { return frame[(boxRow * 192 + 96) * 3 + 1]; };
  std::uint8_t shown[2] = {};
  for (int withSubtitle = 0; withSubtitle < 2; ++withSubtitle) {
    CIInput input = fixtures::MakeInput(address, probe, 0, 2.0);
    // -1 stands for no subtitle. The first pass gives the picture without the box, for comparison
    // with the second.
    input.subtitleStreamId = withSubtitle ? probe.subtitles[0].id : -1;
    TaskOutput output =
        fixtures::MakeOutput(out.path() + "sub" + std::to_string(withSubtitle) + ".mp4", "mp4", 0, "mpeg4",
                             360, 288, 25, 800, "libfaac", 44100, 2, 96000);
    ConvertEvents events;
    RunResult run = ConvertOne(input, output, events, {192, 144});
    ASSERT_EQ(run.end, kConvertFinished) << events.log;
    ASSERT_FALSE(events.frames.empty());
    shown[withSubtitle] = boxPixel(events.frames.back());
  }
  EXPECT_GT(shown[1], 220) << "the box is drawn";
  EXPECT_NE(shown[0], shown[1]) << "and only when chosen";
}

// The numbers a parse set, by flag, for comparing whole results.
std::map<std::string, int> NumbersSet(const ffmedia::ExtraParams& params) {
  std::map<std::string, int> numbers;
  auto put = [&](const char* name, const std::optional<int>& value) {
    // A value that was not set gets no entry, so a number the parser sets without being asked
    // makes the maps differ.
    if (value) numbers[name] = *value;
  };
  put("-ar", params.sampleRate);
  put("-ac", params.channels);
  put("-ab", params.audioBitRate);
  put("-b", params.videoBitRate);
  put("-s width", params.width);
  put("-s height", params.height);
  put("-threads", params.threads);
  put("-qscale", params.videoQuality);
  if (params.frameRate) {
    numbers["-r numerator"] = params.frameRate->first;
    numbers["-r denominator"] = params.frameRate->second;
  }
  return numbers;
}

TEST(ExtraParams, ParsesAllowedOptionsAndRefusesTheRest) {
  using Options = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* text;
    std::vector<std::string> refused;
    std::map<std::string, int> numbers;
    Options videoOptions, audioOptions;
  };
  // "-async 1" is allowed but sets nothing in the result. An unknown flag or a malformed value is
  // refused word by word, while a readable value that the option does not accept is refused
  // together with its flag, as in "-ar 4000". A refused repeat also takes back the earlier value:
  // after "-ab 128k -ab 1" no bit rate is left. The suffixes multiply by a thousand and a million,
  // so 1.5M is 1500000.
  const Case cases[] = {
      {" -async 1 ", {}, {}, {}, {}},
      {"-ab 96k -ar 22050", {}, {{"-ab", 96000}, {"-ar", 22050}}, {}, {}},
      {"-ab 96k; -f", {"-ab", "96k;", "-f"}, {}, {}, {}},
      {"-vf movie=/etc/passwd", {"-vf", "movie=/etc/passwd"}, {}, {}, {}},
      {"-async", {"-async"}, {}, {}, {}},
      {"-async x", {"-async x"}, {}, {}, {}},
      {"-ab $(reboot)", {"-ab", "$(reboot)"}, {}, {}, {}},
      {"-b:a 128000 -ac 1 -threads 4 -q:v 5 -vb 1.5M -s 640x480 -r 30000/1001",
       {},
       {{"-ab", 128000},
        {"-ac", 1},
        {"-threads", 4},
        {"-qscale", 5},
        {"-b", 1500000},
        {"-s width", 640},
        {"-s height", 480},
        {"-r numerator", 30000},
        {"-r denominator", 1001}},
       {},
       {}},
      {"-ar 4000 -ac 9 -threads 65 -qscale 0 -b 10 -s 8x8 -r 300",
       {"-ar 4000", "-ac 9", "-threads 65", "-qscale 0", "-b 10", "-s 8x8", "-r 300"},
       {},
       {},
       {}},
      {"-ab 128k -ab 1", {"-ab 1"}, {}, {}, {}},
      {"-g 12 -profile:v main -cutoff 18000 -aprofile aac_low",
       {},
       {},
       {{"g", "12"}, {"profile", "main"}},
       {{"cutoff", "18000"}, {"profile", "aac_low"}}},
  };
  for (const Case& c : cases) {
    ffmedia::ExtraParams params = ffmedia::ParseExtraParams(c.text);
    EXPECT_EQ(params.refused, c.refused) << c.text;
    EXPECT_EQ(NumbersSet(params), c.numbers) << c.text;
    // Both kinds of option can carry the key "profile", so they are kept in separate lists:
    // "-profile:v" fills the video one and "-aprofile" the audio one. The lists are compared in
    // order.
    EXPECT_EQ(params.videoOptions, c.videoOptions) << c.text;
    EXPECT_EQ(params.audioOptions, c.audioOptions) << c.text;
  }
}

}  // namespace
