// A disc folder whose files are not regular files: a FIFO as a VOB, IFO or BUP file (also
// behind a link) is refused at once, where libdvdread would wait on it for good.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "media_fixtures.h"
#include "outside/ffmedia/dvd_disc.h"
#include "platform/temp_folder.h"
#include "plug/ff_media_records.h"
#include "plug/i_ff_dvd_info.h"
#include "plug/i_ff_preview.h"
#include "plug/plug_auto_ptr.h"
#include "tests/support/deadline.h"

namespace {

namespace fs = std::filesystem;
using fixtures::GetMedia;

// A call that does not answer within this has hung on a FIFO.
constexpr std::chrono::seconds kDeadline{20};

TEST(HostileDisc, AFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
  platform::TempFolder temp("hostiledisc");
  struct Case {
    const char* name;
    const char* file;  // in VIDEO_TS, replaced by a FIFO
    bool behindLink;   // the FIFO lies elsewhere and the disc's file is a link to it
  };
  const Case cases[] = {
      {"a FIFO as the title's VOB", "VTS_01_1.VOB", false},
      {"a FIFO as the title set's IFO", "VTS_01_0.IFO", false},
      {"a FIFO as the menu's backup", "VIDEO_TS.BUP", false},
      {"a link to a FIFO as the title's VOB", "VTS_01_1.VOB", true},
  };
  for (const Case& c : cases) {
    const std::string disc = temp.path() + c.name + "/VIDEO_TS";
    fs::create_directories(disc);
    fs::copy(GetMedia().dvd, disc, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string file = disc + "/" + c.file;
    ASSERT_TRUE(fs::exists(file)) << c.name;
    fs::remove(file);
    const std::string fifo = c.behindLink ? temp.path() + c.name + ".fifo" : file;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << c.name;
    if (c.behindLink) fs::create_symlink(fifo, file);

    std::string log;
    bool opened = true;
    ASSERT_TRUE(testsupport::AnswersInTime([&] { opened = ffmedia::DvdDisc::Open(disc, &log) != nullptr; },
                                           kDeadline, {fifo}))
        << c.name << ": the open waits on the FIFO";
    EXPECT_FALSE(opened) << c.name;
    EXPECT_NE(log.find(std::string(c.file) + " is not a regular file"), std::string::npos)
        << c.name << ": " << log;

    // The title probe and the title set's reading, as the dialogs call them.
    bool probed = true, titleSet = true;
    ASSERT_TRUE(testsupport::AnswersInTime(
        [&] {
          PlugPtr<I_FfPreview> preview;
          MediaProbeInfo probe{};
          probed = preview.Create("FfPreview") && preview->Probe(("dvd:" + disc + "/1").c_str(), &probe);
          PlugPtr<I_FfDVDInfo> dvd;
          titleSet = dvd.Create("FfDVDInfo") && dvd->OpenDisc(disc.c_str()) && dvd->OpenTitleSet(1);
        },
        kDeadline, {fifo}))
        << c.name << ": the probe waits on the FIFO";
    EXPECT_FALSE(probed) << c.name;
    EXPECT_FALSE(titleSet) << c.name;
  }
}

}  // namespace
