// ClipMorph meets an iPod whose music folder is a link to a folder elsewhere on the PC: the
// window comes up, the iPod shows read-only with the reason, and nothing outside it changes,
// although a journal on it names files there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

namespace journey {
namespace {

// Every entry under `folder` with its kind and, for a file, its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> seen;
  std::function<void(const std::string&)> walk = [&](const std::string& at) {
    for (const std::string& name : testsupport::Listing(at)) {
      const std::string path = at + "/" + name;
      struct stat info {};
      if (lstat(path.c_str(), &info) != 0) continue;
      if (S_ISDIR(info.st_mode)) {
        seen[path] = "folder";
        walk(path);
      } else {
        seen[path] = S_ISREG(info.st_mode) ? "file " + ReadFile(path) : "other";
      }
    }
  };
  walk(folder);
  return seen;
}

TEST(HostileJourney, AnIPodWhoseMusicFolderIsALinkShowsReadOnlyAndLeavesTheOutsideAlone) {
  JourneyApp app("clipstart");
  const std::string ipod = app.folder() + "ipod/";
  const std::string outside = app.folder() + "outside/";
  MakeIPod(ipod, "Journey iPod");
  AddTracks(ipod, {{MakeAudio(app.folder() + "Alpha.mp3", {"Alpha"}), {"Alpha"}}}, "Mix");
  // The iPod's music folder moves out and a link takes its place; a journal of a batch cut
  // short names a song there that no database names.
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  ASSERT_EQ(std::rename((ipod + "iPod_Control/Music").c_str(), (outside + "Music").c_str()), 0);
  ASSERT_EQ(symlink((outside + "Music").c_str(), (ipod + "iPod_Control/Music").c_str()), 0);
  testsupport::WriteFile(outside + "Music/F00/libgpod111111.mp3", "a file of the PC's");
  testsupport::WriteFile(outside + "canary.txt", "keep me");
  testsupport::WriteFile(ipod + "iPod_Control/iTunes/TrackVault.journal",
                         "TrackVault batch 1\nB\nC iPod_Control/Music/F00/libgpod111111.mp3\n");
  const auto before = Snapshot(outside);
  const std::string database = ReadFile(ipod + "iPod_Control/iTunes/iTunesDB");

  app.SetEnv("TRACKVAULT_FOLDERS", ipod);
  app.Start();
  app.WaitShown("TransferForm1");
  app.WaitRow("TntTreeDevice", "Journey iPod");
  app.ClickRow("TntTreeDevice", "Journey iPod");
  app.WaitShown("PanelState");
  ASSERT_TRUE(app.Shows("lblReadOnly"));
  EXPECT_EQ(app.Text("lblReadOnly"), "Read-only: the iPod's folder \"iPod_Control/Music\" is a link.");
  EXPECT_EQ(app.Text("lblStatus"), "iPod/iPhone/iPad has been loaded: Files(1) Playlists(1)");
  app.Review("TransferForm1", "transfer_read_only_ipod");

  // Its track list shows, and nothing on it can be changed.
  app.ClickRow("TntTreeDevice", "Music");
  app.WaitShown("TntListDetail");
  app.WaitRow("TntListDetail", "Alpha");
  EXPECT_FALSE(app.Enabled("ssSBAdd")) << "Import";
  app.ClickRow("TntTreeDevice", "Journey iPod");
  app.Key("TntTreeDevice", "F3");
  EXPECT_FALSE(app.Shows("EdtTree")) << "no new playlist";

  EXPECT_TRUE(before == Snapshot(outside)) << "the folder outside the iPod changed";
  EXPECT_TRUE(ReadFile(ipod + "iPod_Control/iTunes/iTunesDB") == database);
  EXPECT_TRUE(Exists(ipod + "iPod_Control/iTunes/TrackVault.journal")) << "the journal waits, unsettled";
  const IPodContent content = ReadIPod(ipod);
  ASSERT_TRUE(content.parsed);
  ASSERT_EQ(content.tracks.size(), 1u);
  EXPECT_EQ(content.tracks[0].title, "Alpha");
}

}  // namespace
}  // namespace journey
