// A database backup of one iPod restored onto another, as a user does it: backed up with Ctrl+B,
// restored with Ctrl+R onto the other iPod, the question answered through its buttons, and the
// outcome read back with libgpod.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

namespace journey {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Titles(const IPodContent& content) {
  std::vector<std::string> titles;
  for (const IPodTrack& track : content.tracks) titles.push_back(track.title);
  std::sort(titles.begin(), titles.end());
  return titles;
}

const char kQuestion[] =
    "This backup was made from another iPod. Restoring it replaces the song list of the selected iPod "
    "with that iPod's list. Restore it anyway?";

TEST(BackupJourney, ARestoreOntoAnotherIPodAsksFirst) {
  JourneyApp app("clipstart");
  const std::string video = app.folder() + "video/", classic = app.folder() + "classic/";
  MakeIPod(video, "Video iPod");
  AddTracks(video, {{MakeAudio(app.folder() + "Alpha.mp3", Tags{"Alpha"}), Tags{"Alpha"}}}, "Mix");
  // An iPod classic signs its database with a checksum made from its FireWire id.
  mkdir(classic.c_str(), 0755);
  mkdir((classic + "iPod_Control").c_str(), 0755);
  mkdir((classic + "iPod_Control/Device").c_str(), 0755);
  std::ofstream(classic + "iPod_Control/Device/SysInfo") << "FirewireGuid: 0x000A2700138F1A2B\n";
  MakeIPod(classic, "Classic iPod", "MB029");
  AddTracks(classic, {{MakeAudio(app.folder() + "Bravo.mp3", Tags{"Bravo"}), Tags{"Bravo"}}}, "Own");
  app.SetEnv("TRACKVAULT_FOLDERS", video + ":" + classic);
  app.Start();
  app.WaitShown("TransferForm1");
  app.WaitRow("TntTreeDevice", "Video iPod");
  app.WaitRow("TntTreeDevice", "Classic iPod");

  app.ClickRow("TntTreeDevice", "Video iPod");
  const std::string backup = app.home() + "video.itunesdb";
  app.Key("TntTreeDevice", "Ctrl+B");
  app.WaitChooser();
  app.Choose({backup});
  app.Until({"ping"}, [&](const Result&) { return Exists(backup); });

  const std::string database = classic + "iPod_Control/iTunes/iTunesDB";
  const std::string before = ReadFile(database);
  auto restoreOntoClassic = [&](const std::string& answer) {
    app.ClickRow("TntTreeDevice", "Classic iPod");
    app.Key("TntTreeDevice", "Ctrl+R");
    app.WaitChooser();
    app.Choose({backup});
    const std::string box = app.WaitBox();
    EXPECT_TRUE(Has(box, kQuestion)) << box;
    app.Answer(answer);
  };

  // No: the classic stays as it was.
  restoreOntoClassic("No");
  app.Until({"windows"}, [](const Result& r) { return !Has(r.text, "QMessageBox"); });
  app.Until({"ping"}, [](const Result& r) { return r.ok; });
  EXPECT_TRUE(ReadFile(database) == before) << "the classic's database is untouched";
  EXPECT_EQ(Titles(ReadIPod(classic)), (std::vector<std::string>{"Bravo"}));

  // Yes: the classic takes the video iPod's list, written for it and signed.
  restoreOntoClassic("Yes");
  app.Until({"ping"},
            [&](const Result&) { return Titles(ReadIPod(classic)) == std::vector<std::string>{"Alpha"}; });
  const IPodContent content = ReadIPod(classic);
  ASSERT_TRUE(content.parsed);
  EXPECT_EQ(Titles(content), (std::vector<std::string>{"Alpha"}));
  const std::string restored = ReadFile(database);
  constexpr std::size_t kHash58 = 0x58, kHash58Size = 20;
  ASSERT_GT(restored.size(), kHash58 + kHash58Size);
  EXPECT_NE(restored.substr(kHash58, kHash58Size), std::string(kHash58Size, '\0'))
      << "signed for the classic";
  // The restored database names the iPod as its backup did.
  app.Until({"rows", "TntTreeDevice"}, [](const Result& r) {
    std::size_t shown = 0;
    for (std::size_t at = r.text.find("Video iPod"); at != std::string::npos;
         at = r.text.find("Video iPod", at + 1))
      ++shown;
    return r.ok && shown == 2;
  });
  EXPECT_EQ(Titles(ReadIPod(video)), (std::vector<std::string>{"Alpha"})) << "the video iPod as it was";
}

}  // namespace
}  // namespace journey
