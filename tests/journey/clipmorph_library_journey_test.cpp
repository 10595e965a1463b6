// ClipMorph's track list and device panel against what the iPod and the PC hold: the artist
// and album filters, the export into the music library's artist and album folders, the
// device's capacity and free space, and the automatic backup of its database.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>

#include "tests/journey/support/clipmorph_steps.h"
#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/painted_check.h"

namespace journey {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A size in KB as a person reads it on the device panel.
std::string KilobytesText(unsigned long long kilobytes) {
  char text[64];
  if (kilobytes >= 1048576)
    std::snprintf(text, sizeof text, "%1.2f GB", kilobytes / 1048576.0);
  else if (kilobytes < 1024)
    std::snprintf(text, sizeof text, "%llu KB", kilobytes);
  else
    std::snprintf(text, sizeof text, "%1.2f MB", kilobytes / 1024.0);
  return text;
}

// "12.34 GB" and the like in KB.
double Kilobytes(const std::string& text) {
  const double value = std::atof(text.c_str());
  if (text.find("GB") != std::string::npos) return value * 1048576;
  if (text.find("MB") != std::string::npos) return value * 1024;
  return value;
}

class ClipMorphLibrary : public ClipMorphJourney {
 protected:
  const std::pair<std::string, Tags> alpha = Song("Alpha", "Miles", "Kind", "Jazz");
  const std::pair<std::string, Tags> bravo = Song("Bravo", "Miles", "Sketches", "Jazz");
  const std::pair<std::string, Tags> charlie = Song("Charlie", "Band", "Record", "Rock");
  const std::pair<std::string, Tags> delta = Song("Delta", "Band", "Kind", "Rock");

  void WaitList(const std::vector<std::vector<std::string>>& rows) {
    std::string seen;
    app.Until({"ping"}, [&](const Result&) {
      return (seen = PaintedMismatch(app.PaintedRows("TntListDetail"), kTrackColumns, rows)).empty();
    });
  }
};

// Each list of the filter offers what the choice before it leaves; the track list follows.
TEST_F(ClipMorphLibrary, FiltersTracksByArtistAndAlbum) {
  StartWithIPod({alpha, bravo, charlie, delta});
  OpenCategory("Music");
  WaitList({TrackCells(alpha), TrackCells(bravo), TrackCells(charlie), TrackCells(delta)});
  app.Click("ssSBBrowse");
  app.WaitShown("FilterForm1");
  app.WaitRow("FilterForm1/lvArtist", "Band");
  EXPECT_EQ(
      PaintedMismatch(app.PaintedRows("FilterForm1/lvArtist"), {}, {{"All Artists"}, {"Miles"}, {"Band"}}),
      "");

  app.ClickRow("FilterForm1/lvArtist", "Band");
  WaitList({TrackCells(charlie), TrackCells(delta)});
  EXPECT_EQ(
      PaintedMismatch(app.PaintedRows("FilterForm1/lvAlbum"), {}, {{"All Albums"}, {"Record"}, {"Kind"}}),
      "");

  app.ClickRow("FilterForm1/lvAlbum", "Kind");
  WaitList({TrackCells(delta)});

  // All artists again: the album chosen stays in force, over every artist's tracks.
  app.ClickRow("FilterForm1/lvArtist", "All Artists");
  WaitList({TrackCells(alpha), TrackCells(delta)});
  EXPECT_EQ(PaintedMismatch(app.PaintedRows("FilterForm1/lvAlbum"), {},
                            {{"All Albums"}, {"Kind"}, {"Sketches"}, {"Record"}}),
            "");
  app.ClickRow("FilterForm1/lvAlbum", "All Albums");
  WaitList({TrackCells(alpha), TrackCells(bravo), TrackCells(charlie), TrackCells(delta)});
}

TEST_F(ClipMorphLibrary, ExportsIntoTheMusicLibrarysArtistAndAlbumFolders) {
  StartWithIPod({alpha, charlie});
  OpenCategory("Music");
  Check("Charlie");
  app.Click("ssSBITunes");
  const std::string said = FinishProgress();
  EXPECT_NE(said.find("1 files are successfully handled."), std::string::npos) << said;
  const std::string music = app.home() + "Music/";
  EXPECT_EQ(Listing(music), (std::vector<std::string>{"Band"}));
  EXPECT_EQ(Listing(music + "Band"), (std::vector<std::string>{"Record"}));
  const std::vector<std::string> files = Listing(music + "Band/Record");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].substr(files[0].size() - 4), ".mp3");
  const MediaFacts facts = ReadMedia(music + "Band/Record/" + files[0]);
  EXPECT_EQ(facts.audioCodec, "mp3");
  EXPECT_NEAR(facts.seconds, 2, 0.3);
}

// The panel's figures are the iPod's own: its model's capacity, and its folder's file system.
TEST_F(ClipMorphLibrary, ShowsTheDevicesCapacityAndFreeSpace) {
  StartWithIPod({alpha});
  app.ClickRow("TntTreeDevice", "Journey iPod");
  app.WaitShown("PanelState");
  const double capacity = ModelCapacityGb(ipod);
  ASSERT_GT(capacity, 0);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f GB", capacity);
  EXPECT_EQ(app.Text("lblCapacity"), text);
  struct statvfs space {};
  ASSERT_EQ(statvfs(ipod.c_str(), &space), 0);
  const unsigned long long unit = space.f_frsize;
  EXPECT_EQ(app.Text("lblTotal"), KilobytesText(space.f_blocks * unit / 1024));
  // Other programs write to the same file system meanwhile: within a hundredth of the total.
  const double free = static_cast<double>(space.f_bavail * unit / 1024);
  EXPECT_NEAR(Kilobytes(app.Text("lblAvailable")), free, space.f_blocks * unit / 1024 / 100.0)
      << app.Text("lblAvailable");
}

// Each change of the database keeps the one it replaces in the program's backup folder, the
// newest under the device's name and the ones before it numbered.
TEST_F(ClipMorphLibrary, BacksUpTheDatabaseBeforeEachChange) {
  StartWithIPod({alpha});
  const std::string backups = app.userData("Corvana ClipMorph") + "backup/";
  // A new playlist is two changes: made under a name of its own, then renamed as typed.
  app.ClickRow("TntTreeDevice", "Journey iPod");
  NewPlaylist("Road");
  ASSERT_EQ(ReadIPod(ipod).playlists.size(), 1u);
  // Each backup has a side file naming the iPod it came from.
  std::vector<std::string> saved;
  for (const std::string& name : Listing(backups)) {
    const std::string side = ".origin";
    if (name.size() > side.size() && name.compare(name.size() - side.size(), side.size(), side) == 0)
      continue;
    saved.push_back(name);
    EXPECT_TRUE(Exists(backups + name + side)) << name << " has no side file";
  }
  ASSERT_EQ(saved.size(), 2u) << "in " << backups;
  const std::string newest = saved[0];
  ASSERT_EQ(newest.substr(newest.size() - 9), ".itunesdb");
  EXPECT_EQ(saved[1], newest + ".1");

  const IPodContent beforeRename = ReadDatabaseFile(backups + newest);
  ASSERT_TRUE(beforeRename.parsed);
  ASSERT_EQ(beforeRename.playlists.size(), 1u);
  EXPECT_NE(beforeRename.playlists[0].first, "Road");
  const IPodContent beforeAll = ReadDatabaseFile(backups + saved[1]);
  ASSERT_TRUE(beforeAll.parsed);
  EXPECT_TRUE(beforeAll.playlists.empty());
  ASSERT_EQ(beforeAll.tracks.size(), 1u);
  EXPECT_EQ(beforeAll.tracks[0].title, "Alpha");
}

// A long title is read whole where there is room and elided where there is not: in the track
// list as painted, and in the progress window that copies it.
TEST_F(ClipMorphLibrary, ShowsALongTitleElidedInTheListAndInTheProgressWindow) {
  const auto song = Song("Symphony No. 9 in D minor, Op. 125: IV. Presto - Allegro assai", "Orchestra",
                         "Beethoven", "Classical");
  const std::string second = app.folder() + "second/";
  MakeIPod(second, "Second iPod");
  StartWithIPod({song}, ipod + ":" + second);
  app.WaitRow("TntTreeDevice", "Second iPod");
  OpenCategory("Music");
  const JourneyApp::PaintedList painted = app.PaintedRows("TntListDetail");
  EXPECT_EQ(PaintedMismatch(painted, kTrackColumns, {TrackCells(song)}), "");
  ASSERT_EQ(painted.rows.size(), 1u);
  const std::string& name = painted.rows[0].at(0);
  EXPECT_EQ(name.substr(name.size() - 3), "\xE2\x80\xA6") << name << ": elided as the list paints it";
  Check(song.second.title);
  EXPECT_TRUE(Has(CopyCheckedTo("Second iPod"), "1 files are successfully handled."));
  EXPECT_EQ(ReadIPod(second).tracks.size(), 1u);
}

}  // namespace
}  // namespace journey
