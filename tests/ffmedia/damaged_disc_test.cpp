/*
 * Copies the fixture DVD into a temporary folder, spoils the copy or the program that checks it,
 * and expects a refusal instead of a crash. ExpectRefused is the common end of the damage tests:
 * it tries the disc through DvdDisc::Open, the FfDVDInfo module and the FfPreview module, so an
 * entrance that skips the check shows up. The last test damages nothing: it authors its own disc
 * with ffmpeg and dvdauthor and reads back the ids and languages of the sound streams.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media_fixtures.h"
#include "outside/ffmedia/dvd_disc.h"
#include "platform/program_folder.h"
#include "platform/temp_folder.h"
#include "plug/ff_media_records.h"
#include "plug/i_ff_dvd_info.h"
#include "plug/i_ff_preview.h"
#include "plug/plug_auto_ptr.h"
#include "tests/support/program_folder_scope.h"

namespace {

namespace fs = std::filesystem;
using fixtures::GetMedia;

const std::string kCrashFolder = SUITE_SOURCE_DIR "/tests/ffmedia/crash/";

// A copy of the fixture disc's VIDEO_TS folder under `folder`/`name`.
std::string CopyDisc(const std::string& folder, const std::string& name) {
  // The case name becomes the folder name, so the cases of one test get separate copies. The
  // result has no trailing slash; callers append "/VIDEO_TS.IFO" or "/1" themselves.
  const std::string disc = folder + name + "/VIDEO_TS";
  fs::create_directories(disc);
  fs::copy(GetMedia().dvd, disc, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return disc;
}

void Truncate(const std::string& path, std::uintmax_t size) { fs::resize_file(path, size); }

using testsupport::ProgramFolderScope;

// `fileInLog` must turn up in the log, so a refusal for some other reason does not pass. The
// function returns void because ASSERT_TRUE returns from it without a value.
void ExpectRefused(const std::string& disc, const std::string& name, const std::string& fileInLog) {
  std::string log;
  EXPECT_EQ(ffmedia::DvdDisc::Open(disc, &log), nullptr) << name;
  EXPECT_NE(log.find(fileInLog), std::string::npos) << name << ": " << log;

  PlugPtr<I_FfDVDInfo> dvd;
  ASSERT_TRUE(dvd.Create("FfDVDInfo"));
  EXPECT_FALSE(dvd->OpenDisc(disc.c_str())) << name;
  // A refused disc must leave no state behind from which a title set could still be opened.
  EXPECT_FALSE(dvd->OpenTitleSet(1)) << name;
  PlugPtr<I_FfPreview> preview;
  ASSERT_TRUE(preview.Create("FfPreview"));
  MediaProbeInfo probe{};
  EXPECT_FALSE(preview->Probe(("dvd:" + disc + "/1").c_str(), &probe)) << name;
}

// Damage that makes libdvdread crash or abort while it parses the disc's menu, with the backup
// copies intact: the disc is refused and the program lives on.
TEST(DamagedDisc, IsRefusedWithoutEndingTheProgram) {
  platform::TempFolder temp("damageddisc");
  struct Case {
    const char* name;
    const char* replacement;  // a file of crash/ for VIDEO_TS.IFO, or none
    // 0 leaves the file at its length.
    std::uintmax_t truncateTo;
  };
  const Case cases[] = {
      {"menu cut after its first sector", nullptr, 2048},
      {"menu with a title table that faults", "menu_fault.ifo", 0},
      {"menu with a title table that aborts", "menu_abort.ifo", 0},
  };
  for (const Case& c : cases) {
    const std::string disc = CopyDisc(temp.path(), c.name);
    const std::string menu = disc + "/VIDEO_TS.IFO";
    if (c.replacement)
      fs::copy_file(kCrashFolder + c.replacement, menu, fs::copy_options::overwrite_existing);
    if (c.truncateTo) Truncate(menu, c.truncateTo);
    ExpectRefused(disc, c.name, "VIDEO_TS.IFO");
  }
}

// The two opens before the damage must both succeed. The path stays the same afterwards and only
// the file changes, so a verdict remembered by path alone would wrongly let the third open
// through.
TEST(DamagedDisc, IsCheckedAgainWhenItChanges) {
  platform::TempFolder temp("damageddisc");
  const std::string disc = CopyDisc(temp.path(), "disc");
  std::string log;
  ASSERT_NE(ffmedia::DvdDisc::Open(disc, &log), nullptr) << log;
  ASSERT_NE(ffmedia::DvdDisc::Open(disc, &log), nullptr) << log;
  Truncate(disc + "/VIDEO_TS.IFO", 2048);
  ExpectRefused(disc, "damaged after a sound open", "VIDEO_TS.IFO");
}

TEST(DamagedDisc, WithoutAnAnswerFromTheCheckNoDiscOpens) {
  platform::TempFolder temp("damageddisc");
  const std::string empty = temp.path() + "empty/";
  fs::create_directories(empty);
  // A check that dies while it reads a file names that file.
  const std::string dying = temp.path() + "dying/";
  fs::create_directories(dying);
  {
    // The inner block closes the stream, so the script is completely written before it is run. It
    // prints the file it is "reading" and then kills itself with SIGSEGV, which is the signal 11
    // expected in the log.
    std::ofstream script(dying + "disccheck");
    script << "#!/bin/sh\necho \"check $1/VTS_01_0.IFO\"\nkill -SEGV $$\n";
  }
  // A file made by ofstream has no execute permission. Without this the script could not start,
  // and the case would no longer test a crash.
  fs::permissions(dying + "disccheck", fs::perms::owner_all);
  struct Case {
    const char* name;
    std::string programFolder;
    std::string inLog;
  };
  const Case cases[] = {
      {"no checker", empty, "not started"},
      {"a checker that crashes", dying, "VTS_01_0.IFO: the disc check ended with signal 11"},
  };
  for (const Case& c : cases) {
    // The disc itself is intact here, so a refusal can come only from the missing or dying
    // checker.
    const std::string disc = CopyDisc(temp.path(), c.name);
    ProgramFolderScope scope(c.programFolder);
    ExpectRefused(disc, c.name, c.inLog);
  }
}

// Streams that name no language read as the language table's "Not Specified" code; one that
// names a language keeps it.
TEST(FfDvdInfo, StreamsWithoutALanguageGiveTheUnspecifiedCode) {
  platform::TempFolder temp("dvdlanguage");
  const std::string movie = temp.path() + "three.mpg", disc = temp.path() + "disc";
  // The explicit -map options are needed: left to itself ffmpeg picks one sound stream, and the
  // disc needs three.
  ASSERT_TRUE(
      fixtures::Run({"ffmpeg",  "-v",      "error",     "-y",
                     "-f",      "lavfi",   "-i",        "testsrc=size=720x576:rate=25:duration=1",
                     "-f",      "lavfi",   "-i",        "sine=frequency=440:sample_rate=48000:duration=1",
                     "-f",      "lavfi",   "-i",        "sine=frequency=660:sample_rate=48000:duration=1",
                     "-f",      "lavfi",   "-i",        "sine=frequency=880:sample_rate=48000:duration=1",
                     "-map",    "0:v",     "-map",      "1:a",
                     "-map",    "2:a",     "-map",      "3:a",
                     "-target", "pal-dvd", "-shortest", movie}));
  setenv("VIDEO_FORMAT", "PAL", 1);
  // The list after -a describes the three sound streams in order, and only the third gets a
  // language. The second call, with -T, writes the disc's top menu file and therefore follows the
  // title set.
  ASSERT_TRUE(fixtures::Run({"dvdauthor", "-o", disc, "-t", "-a", "ac3,ac3,ac3+de", movie}));
  ASSERT_TRUE(fixtures::Run({"dvdauthor", "-o", disc, "-T"}));

  PlugPtr<I_FfDVDInfo> dvd;
  ASSERT_TRUE(dvd.Create("FfDVDInfo"));
  ASSERT_TRUE(dvd->OpenDisc((disc + "/VIDEO_TS").c_str()));
  ASSERT_TRUE(dvd->OpenTitleSet(1));
  ASSERT_EQ(dvd->GetAudioCount(0), 3);
  struct Case {
    std::int32_t streamId;
    const char* language;
  };
  // AC-3 streams count up from 0x80 in stream order, so the German one is 0x82. Two spaces stand
  // for "no language named".
  const Case cases[] = {{0x80, "  "}, {0x81, "  "}, {0x82, "de"}};
  for (std::int32_t i = 0; i < 3; ++i) {
    DvdAudioAttributes audio{};
    ASSERT_TRUE(dvd->GetAudioAttributes(0, i, &audio)) << i;
    EXPECT_EQ(audio.streamId, cases[i].streamId) << i;
    EXPECT_STREQ(audio.language, cases[i].language) << i;
    EXPECT_EQ(audio.codecId, 1) << i;
  }
}

}  // namespace
