// An iPod's databases are checked in a child process once per content: a later start of
// ClipMorph by the same user loads the unchanged iPod without the checker, and a database
// changed since (even under its old size and time) is checked again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

namespace journey {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class IPodFirstLoad : public ::testing::Test {
 protected:
  // Each start is a new run of the program by the same user, on the first run's home folder.
  std::unique_ptr<JourneyApp> NewRun(bool checkerDies) {
    auto app = std::make_unique<JourneyApp>("clipstart");
    app->SetEnv("HOME", user.home().substr(0, user.home().size() - 1));
    app->SetEnv("XDG_DATA_HOME", user.home() + ".local/share");
    app->SetEnv("TRACKVAULT_FOLDERS", ipod);
    // Whether the checker runs shows from outside: this one takes itself down on every file.
    if (checkerDies) {
      const std::string checker = app->bundle() + "gpodcheck";
      chmod(app->bundle().c_str(), 0755);
      unlink(checker.c_str());
      std::ofstream(checker) << "#!/bin/sh\nkill -ABRT $$\n";
      chmod(checker.c_str(), 0555);
      chmod(app->bundle().c_str(), 0555);
    }
    return app;
  }

  // Starts the run and selects the iPod; whether it shows as one the program may change.
  bool LoadsWritable(JourneyApp& app) {
    app.Start();
    app.WaitShown("TransferForm1");
    // An iPod whose database is refused goes by its folder's name.
    app.Until({"rows", "TntTreeDevice"},
              [](const Result& r) { return r.ok && !r.text.empty() && !Contains(r.text, "Please connect"); });
    const std::string row = app.Rows("TntTreeDevice").at(0);
    app.ClickRow("TntTreeDevice", row.substr(0, row.find('\t')));
    app.WaitText("lblStatus", [](const std::string& text) { return Contains(text, "has been loaded"); });
    return !app.Shows("lblReadOnly");
  }

  void Close(JourneyApp& app) {
    app.Click("ssSBClose");
    EXPECT_EQ(app.WaitForExit(), 0) << app.Log();
  }

  JourneyApp user{"clipstart"};
  std::string ipod = user.folder() + "ipod/";
};

TEST_F(IPodFirstLoad, AnIPodCheckedOnceLoadsWithoutTheCheckerUntilItsDatabaseChanges) {
  MakeIPod(ipod, "Journey iPod");
  AddTracks(ipod, {{MakeAudio(user.folder() + "alpha.mp3", Tags{"Alpha"}), Tags{"Alpha"}}});

  // The first run checks the iPod with the real checker.
  user.SetEnv("TRACKVAULT_FOLDERS", ipod);
  EXPECT_TRUE(LoadsWritable(user)) << user.Text("lblReadOnly");
  Close(user);

  // The next run does not start the checker, and the iPod takes a new playlist.
  {
    auto second = NewRun(true);
    ASSERT_TRUE(LoadsWritable(*second)) << second->Text("lblReadOnly");
    second->Key("TntTreeDevice", "F3");
    second->WaitShown("EdtTree");
    second->Type("EdtTree", "Morning");
    second->Key("EdtTree", "Return");
    second->WaitRow("TntTreeDevice", "Morning");
    Close(*second);
  }
  IPodContent written = ReadIPod(ipod);
  ASSERT_TRUE(written.parsed);
  ASSERT_EQ(written.playlists.size(), 1u);
  EXPECT_EQ(written.playlists[0].first, "Morning");

  // The database this run wrote is remembered too.
  {
    auto third = NewRun(true);
    EXPECT_TRUE(LoadsWritable(*third)) << third->Text("lblReadOnly");
    Close(*third);
  }

  // Another program renames the song in the database and puts its size and time back: the
  // checker must see it again, and this one refuses everything.
  {
    const std::string database = ipod + "iPod_Control/iTunes/iTunesDB";
    struct stat before {};
    ASSERT_EQ(stat(database.c_str(), &before), 0);
    std::string content = testsupport::ReadFile(database);
    const std::string alpha("A\0l\0p\0h\0a\0", 10), alphb("A\0l\0p\0h\0b\0", 10);
    const std::size_t at = content.find(alpha);
    ASSERT_NE(at, std::string::npos);
    content.replace(at, alpha.size(), alphb);
    testsupport::WriteFile(database, content);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, database.c_str(), times, 0), 0);
  }
  auto fourth = NewRun(true);
  EXPECT_FALSE(LoadsWritable(*fourth));
  Close(*fourth);
  const IPodContent after = ReadIPod(ipod);
  ASSERT_EQ(after.tracks.size(), 1u);
  EXPECT_EQ(after.tracks[0].title, "Alphb") << "the database is left as the other program wrote it";
  EXPECT_EQ(after.playlists.size(), 1u);
}

}  // namespace
}  // namespace journey
