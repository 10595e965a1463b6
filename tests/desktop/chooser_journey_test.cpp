// File choosers start where the user's files are: the desktop's folder for the kind of file,
// then the folder the user chose last for that kind, kept in the user's data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

namespace journey {
namespace {

const std::string kAlarmSound = "/usr/share/sounds/freedesktop/stereo/alarm-clock-elapsed.oga";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The folder a chooser ("kind\ttitle\tfolder\tfilter\tname") starts in, with a trailing "/".
std::string FolderOf(const std::string& chooser) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = chooser.find('\t', start);
    cells.push_back(chooser.substr(start, tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  std::string folder = cells.size() > 2 ? cells[2] : std::string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

TEST(Choosers, ClipMorphStartsInMusicThenTheFolderLastUsedAndBacksUpAmongTheUsersFiles) {
  JourneyApp app("clipstart");
  const std::string ipod = app.folder() + "ipod/";
  MakeIPod(ipod, "Journey iPod");
  const std::string elsewhere = app.folder() + "elsewhere/";
  mkdir(elsewhere.c_str(), 0755);
  const std::string song = MakeAudio(elsewhere + "song.mp3", {"Delta", "Band"});
  app.SetEnv("TRACKVAULT_FOLDERS", ipod);
  app.Start();
  app.WaitShown("TransferForm1");
  app.WaitRow("TntTreeDevice", "Journey iPod");
  // The backup of the database starts among the user's own backups, not in the program's folder.
  app.ClickRow("TntTreeDevice", "Journey iPod");
  app.Key("TntTreeDevice", "Ctrl+B");
  EXPECT_EQ(FolderOf(app.WaitChooser()), app.userData("Corvana ClipMorph") + "backup/");
  app.CancelChooser();

  app.ClickRow("TntTreeDevice", "Music");
  app.WaitShown("TntListDetail");
  app.Click("ssSBAdd");
  app.WaitShown("TConvertForm1");

  app.Click("TConvertForm1/ssSBAddFile");
  EXPECT_EQ(FolderOf(app.WaitChooser()), app.home() + "Music/") << "the user's music";
  app.Choose({song});
  app.WaitRow("TConvertForm1/VstList", "song.mp3");
  app.Click("TConvertForm1/ssSBAddFile");
  EXPECT_EQ(FolderOf(app.WaitChooser()), elsewhere) << "where the user chose last";
  app.CancelChooser();
  EXPECT_TRUE(Has(ReadFile(app.userData("Corvana ClipMorph") + "folders.ini"),
                  "music=" + elsewhere.substr(0, elsewhere.size() - 1)))
      << "kept for the next start";
  app.Click("TConvertForm1/ssSBCancel");
  app.WaitGone("TConvertForm1");
}

TEST(Choosers, ToneForgeAddsFilesFromMusicThenFromTheFolderLastUsed) {
  JourneyApp app("tonestart");
  app.Start();
  app.WaitShown("TRingtoneForm1");
  app.Click("ssSBInput");
  EXPECT_EQ(FolderOf(app.WaitChooser()), app.home() + "Music/");
  app.Choose({kAlarmSound});
  app.WaitRow("VstList", "alarm-clock-elapsed.oga");
  app.Click("ssSBInput");
  EXPECT_EQ(FolderOf(app.WaitChooser()), "/usr/share/sounds/freedesktop/stereo/");
  app.CancelChooser();
}

}  // namespace
}  // namespace journey
