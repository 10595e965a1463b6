/*
 * Provides scripted converter, preview and DVD modules that the program finds through the plug
 * registry. The program creates the module objects itself, so their state is kept outside them, in
 * one static script per class: a test writes the answers there beforehand and reads the recorded
 * calls later, even after the objects are gone. FakeModules empties the scripts when it is
 * constructed, so it has to exist before a test or MakeFakeDisc fills them.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plug/i_ff_converter.h"
#include "plug/i_ff_dvd_info.h"
#include "plug/i_ff_preview.h"
#include "plug/plug_module.h"
#include "plug/plug_registry.h"
#include "tests/support/fake_preview.h"
#include "tests/support/probes.h"

// Stand-ins for the outside media modules, registered under their names while a test's
// registration object lives. Each keeps what it was called with in a shared record.

struct ConverterScript {
  // What one call of Poll returns, together with the two values it writes for its caller.
  struct PollAnswer {
    std::int32_t result;
    double seconds;
    std::int32_t task;
  };
  bool startResult = true;
  std::deque<PollAnswer> polls;  // when empty: the run has finished
  // One result per task, in the order in which the tasks were added.
  std::vector<std::int32_t> results;
  // What happened, in order: "SetUp", "AddTask", "Start", "Poll", "Pause", "Resume", "Stop",
  // "Toggle", "GetResults", "Release".
  std::vector<std::string> calls;
  ConverterSetup setup{};
  std::vector<std::string> taskPaths;
  std::vector<std::string> taskExtras;
  std::vector<CIInput> inputs;
  std::vector<TaskFormatHeader> formats;
  // Borrowed from the caller's setup record and usable only while the caller keeps that object
  // alive.
  FfConvertEvent* events = nullptr;
  // Runs inside Poll, ahead of the check for a stop. A callback that leads to Stop therefore makes
  // the same Poll report the stop.
  std::function<void(FfConvertEvent*)> duringPoll;
  bool stopped = false;
};

class FakeConverter : public PlugModule<I_FfConverter> {
 public:
  // A static local in an inline member function is a single object for the whole program, so every
  // source file that includes this header sees the same script.
  static ConverterScript& Script() {
    static ConverterScript script;
    return script;
  }
  static I_Plug* Create() { return new FakeConverter; }
  void Release() override {
    Script().calls.push_back("Release");
    PlugModule<I_FfConverter>::Release();
  }
  void Reserved3() override {}
  void SetUp(const ConverterSetup* setup) override {
    Script().calls.push_back("SetUp");
    Script().setup = *setup;
    Script().events = setup->events;
  }
  void AddTask(const TaskOutput* output, const CIInput* input) override {
    Script().calls.push_back("AddTask");
    // Reading stops at 512 characters, so a field filled to its end without a terminator is not
    // read any further.
    Script().taskPaths.push_back(std::string(output->outputPath, strnlen(output->outputPath, 512)));
    Script().taskExtras.push_back(
        std::string(output->format.extraParam, strnlen(output->format.extraParam, 512)));
    Script().inputs.push_back(*input);
    Script().formats.push_back(output->format);
  }
  // Leaves no trace in the script, so tasks passed this way do not show up in taskPaths or inputs.
  void AddMultiTask(const TaskOutput*, std::int32_t, const CIInput*) override {}
  bool Start() override {
    Script().calls.push_back("Start");
    return Script().startResult;
  }
  void Stop() override {
    Script().calls.push_back("Stop");
    // Stays set until the script is reset, so each later Poll reports a stop as well.
    Script().stopped = true;
  }
  // A stop wins over queued answers, and an empty queue means finished. With two answers queued,
  // the third call finishes the run. On stopped and finished the caller's seconds and task are
  // left as they were.
  std::int32_t Poll(double* seconds, std::int32_t* task) override {
    ConverterScript& s = Script();
    s.calls.push_back("Poll");
    if (s.duringPoll && s.events) s.duringPoll(s.events);
    if (s.stopped) return kConvertStopped;
    if (s.polls.empty()) return kConvertFinished;
    const auto answer = s.polls.front();
    s.polls.pop_front();
    *seconds = answer.seconds;
    *task = answer.task;
    return answer.result;
  }
  void Pause() override { Script().calls.push_back("Pause"); }
  void Resume() override { Script().calls.push_back("Resume"); }
  void TogglePreview() override { Script().calls.push_back("Toggle"); }
  // Tasks beyond the scripted results read as 0: results {1, 0} with a count of 3 give 1, 0, 0.
  bool GetResults(std::int32_t count, std::int32_t* results) override {
    Script().calls.push_back("GetResults");
    for (std::int32_t i = 0; i < count; ++i)
      results[i] = i < static_cast<std::int32_t>(Script().results.size()) ? Script().results[i] : 0;
    return true;
  }
};

struct PreviewScript {
  bool openResult = true;
  std::vector<PreviewOpenRecord> opened;
  // Keyed by the exact path, or by the dvd: source string for a title.
  std::map<std::string, MediaProbeInfo> probes;
  int closes = 0;
  int plays = 0;
  int pauses = 0;
  std::vector<std::int32_t> seeks;
  double position = 0;
  std::int32_t positionResult = 0;
  int released = 0;
  // Counts the objects that exist now. Resetting the script sets it to 0, so objects made before a
  // reset would push it below zero when they go.
  int alive = 0;
};

class FakePreviewModule : public testsupport::FakePreview {
 public:
  static PreviewScript& Script() {
    static PreviewScript script;
    return script;
  }
  static I_Plug* Create() { return new FakePreviewModule; }
  FakePreviewModule() { ++Script().alive; }
  ~FakePreviewModule() override {
    --Script().alive;
    ++Script().released;
  }
  // The log event is sent before the result is returned, also when the open is scripted to fail.
  // The record is copied member by member, so any pointers in it still belong to the caller.
  bool Open(const PreviewOpenRecord* record) override {
    Script().opened.push_back(*record);
    if (record->events) record->events->OnLog("opened\n");
    return Script().openResult;
  }
  void Play() override { ++Script().plays; }
  void Pause() override { ++Script().pauses; }
  void Close() override { ++Script().closes; }
  void Seek(std::int32_t seconds) override { Script().seeks.push_back(seconds); }
  std::int32_t GetPosition(double* seconds) override {
    *seconds = Script().position;
    return Script().positionResult;
  }
  // A path without a script counts as unreadable: the call returns false and leaves info
  // untouched.
  bool Probe(const char* path, MediaProbeInfo* info) override {
    auto found = Script().probes.find(path);
    if (found == Script().probes.end()) return false;
    *info = found->second;
    return true;
  }
};

// A disc of title sets: per set, its titles.
struct FakeTitle {
  // The number that appears in source paths. It is separate from the title's position in its set,
  // which the module's functions take as their index.
  std::int32_t number = 1;
  double length = 0;
  std::vector<double> chapters;
  std::vector<DvdAudioAttributes> audio;
  std::vector<DvdSubtitleAttributes> subtitles;
};

struct DvdScript {
  bool openDisc = true;
  std::map<std::int32_t, std::vector<FakeTitle>> titleSets;
  std::int32_t videoCodec = 2;
  bool hasVideoAttributes = true;
  std::vector<std::string> calls;
  std::string openedDisc;
  std::int32_t loadMode = 0;
  DvdCancelQuery cancelQuery = nullptr;
  // The set that the title functions refer to; -1 until one has been opened.
  std::int32_t openSet = -1;
};

class FakeDvdInfo : public PlugModule<I_FfDVDInfo> {
 public:
  static DvdScript& Script() {
    static DvdScript script;
    return script;
  }
  static I_Plug* Create() { return new FakeDvdInfo; }
  void Reserved3() override {}
  bool AuthorizeDrive(const char* drive) override {
    Script().calls.push_back(std::string("Authorize ") + drive);
    return true;
  }
  bool OpenDisc(const char* path) override {
    Script().openedDisc = path;
    Script().calls.push_back("OpenDisc");
    return Script().openDisc;
  }
  void SetCancelQuery(DvdCancelQuery query) override { Script().cancelQuery = query; }
  void SetMenuProgress(DvdMenuProgress) override {}
  void SetLoadMode(std::int32_t mode) override { Script().loadMode = mode; }
  void Reserved9() override {}
  // The attempt is recorded even when the set does not exist. A failed open leaves the previously
  // opened set in force.
  bool OpenTitleSet(std::int32_t set) override {
    Script().calls.push_back("OpenTitleSet " + std::to_string(set));
    if (Script().titleSets.count(set) == 0) return false;
    Script().openSet = set;
    return true;
  }
  // Looking up a set that is not there adds an empty one, so asking before a set is opened gives
  // zero titles.
  const std::vector<FakeTitle>& Titles() { return Script().titleSets[Script().openSet]; }
  // Takes a position from 0 and returns null outside the set. The functions below turn that null
  // into 0 or false.
  const FakeTitle* Title(std::int32_t t) {
    return t >= 0 && t < static_cast<std::int32_t>(Titles().size()) ? &Titles()[static_cast<std::size_t>(t)]
                                                                    : nullptr;
  }
  std::int32_t GetTitleCount() override { return static_cast<std::int32_t>(Titles().size()); }
  std::int32_t GetTitleNumber(std::int32_t t) override { return Title(t) ? Title(t)->number : 0; }
  double GetTitleLength(std::int32_t t) override { return Title(t) ? Title(t)->length : 0; }
  std::int32_t GetChapterCount(std::int32_t t) override {
    return Title(t) ? static_cast<std::int32_t>(Title(t)->chapters.size()) : 0;
  }
  double GetChapterLength(std::int32_t t, std::int32_t c) override {
    return Title(t) && c < static_cast<std::int32_t>(Title(t)->chapters.size())
               ? Title(t)->chapters[static_cast<std::size_t>(c)]
               : 0;
  }
  bool GetVideoAttributes(DvdVideoAttributes* attributes) override {
    // Zeroed before the result is known, so the caller gets a defined record even when the script
    // says there are no attributes.
    std::memset(attributes, 0, sizeof *attributes);
    attributes->codecId = Script().videoCodec;
    return Script().hasVideoAttributes;
  }
  std::int32_t GetAudioCount(std::int32_t t) override {
    return Title(t) ? static_cast<std::int32_t>(Title(t)->audio.size()) : 0;
  }
  // For a title or stream that does not exist, the record is left as the caller passed it.
  bool GetAudioAttributes(std::int32_t t, std::int32_t s, DvdAudioAttributes* attributes) override {
    if (!Title(t) || s >= static_cast<std::int32_t>(Title(t)->audio.size())) return false;
    *attributes = Title(t)->audio[static_cast<std::size_t>(s)];
    return true;
  }
  std::int32_t GetSubtitleCount(std::int32_t t) override {
    return Title(t) ? static_cast<std::int32_t>(Title(t)->subtitles.size()) : 0;
  }
  bool GetSubtitleAttributes(std::int32_t t, std::int32_t s, DvdSubtitleAttributes* attributes) override {
    if (!Title(t) || s >= static_cast<std::int32_t>(Title(t)->subtitles.size())) return false;
    *attributes = Title(t)->subtitles[static_cast<std::size_t>(s)];
    return true;
  }
};

// A disc of one title in three chapters of 2 s each.
inline void MakeFakeDisc(const std::string& disc) {
  std::filesystem::create_directories(disc);
  // The files stay empty because only their names are used; the titles come from the script below.
  for (const char* name : {"VIDEO_TS.IFO", "VTS_01_0.IFO"}) std::ofstream(disc + "/" + name).flush();
  FakeTitle title;
  title.number = 1;
  title.length = 6;
  // The chapters add up to the title's length: 2 + 2 + 2 = 6.
  title.chapters = {2, 2, 2};
  DvdAudioAttributes audio{};
  audio.codecId = 1;
  audio.streamId = 0x80;
  title.audio = {audio};
  // Replaces whatever title set 1 held before; other sets and the rest of the script are kept.
  FakeDvdInfo::Script().titleSets[1] = {title};
  FakePreviewModule::Script().probes["dvd:" + disc + "/1"] = testsupport::DvdTitleProbe(6, 2);
}

// Registers the three fakes and resets their records; unregisters them at the end.
struct FakeModules {
  // The scripts are emptied here and not on destruction, so nothing from an earlier test remains
  // while the records stay readable after the fakes are unregistered.
  FakeModules() {
    FakeConverter::Script() = ConverterScript();
    FakePreviewModule::Script() = PreviewScript();
    FakeDvdInfo::Script() = DvdScript();
    converter = std::make_unique<Plug::AutoReg>("FfConverter", &FakeConverter::Create);
    preview = std::make_unique<Plug::AutoReg>("FfPreview", &FakePreviewModule::Create);
    dvd = std::make_unique<Plug::AutoReg>("FfDVDInfo", &FakeDvdInfo::Create);
  }
  // Held by pointers so that a test can drop one module early with reset and see how the program
  // copes without it.
  std::unique_ptr<Plug::AutoReg> converter, preview, dvd;
};
