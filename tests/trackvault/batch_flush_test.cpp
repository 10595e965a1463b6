// What a batch of many songs costs in flushes on an iPod, and that a kill after any of its
// copies still leaves nothing unnamed; the calls are seen through the file-system shim.
#include <gpod/itdb.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "outside/trackvault/vault_device.h"
#include "platform/text.h"
#include "plug/track_vault.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/trackvault/fs_shim.h"
#include "tests/trackvault/ipod_fixture.h"

using trackvault::VaultDevice;

namespace {

IPodContainer* Music(IPodDevice* device) { return device->GetContainer(kIPodKindMusic, true); }

bool IsFlush(const std::string& line) {
  return line.rfind("fsync ", 0) == 0 || line.rfind("fdatasync ", 0) == 0 || line.rfind("syncfs ", 0) == 0;
}

// The files in the music folders that the database does not name.
std::vector<std::string> Unnamed(const std::string& root) {
  const std::set<std::string> named = IPodFixture::DatabaseFiles(root);
  std::vector<std::string> unnamed;
  for (const std::string& file : IPodFixture::MusicFiles(root))
    if (named.count(file) == 0) unnamed.push_back(file);
  return unnamed;
}

class BatchFlushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fixture.MakeIPod("pod");
    fixture.AddTracksWithLibgpod(root, {fixture.MakeAudio("Old.mp3", "Old")}, "Old list");
    song = fixture.MakeAudio("new.mp3", "New");
  }
  void TearDown() override { fsshim::Disarm(); }

  std::string FreshCopy(const std::string& name) {
    std::string copy = fixture.folder() + name + "/";
    platform::RemoveTree(copy);
    if (!testsupport::Run({"cp", "-a", root, copy})) throw std::runtime_error("cp failed");
    return copy;
  }

  // One batch of `adds` copies of the song, committed unless the device stopped; the calls seen.
  std::vector<std::string> AddBatch(const std::string& pod, int adds, fsshim::Mode mode, long k) {
    VaultDevice device(pod, "");
    IPodContainer* music = Music(&device);
    EXPECT_TRUE(device.BeginUpdate());
    fsshim::Arm(pod, mode, k);
    bool added = true;
    for (int i = 0; i < adds && added; ++i)
      added = music->AddFile(platform::Utf8ToUtf16(song).c_str()) == kIPodOk;
    if (!added || !device.CommitUpdate()) device.RollbackUpdate();
    std::vector<std::string> trace = fsshim::Trace();
    fsshim::Disarm();
    return trace;
  }

  IPodFixture fixture;
  std::string root, song;
};

TEST_F(BatchFlushTest, ABatchOfManySongsFlushesAFewTimesNotTwicePerSong) {
  constexpr int kAdds = 50;
  const std::string pod = FreshCopy("many");
  const std::vector<std::string> trace = AddBatch(pod, kAdds, fsshim::Mode::kCount, 0);
  int flushes = 0;
  for (const std::string& line : trace) flushes += IsFlush(line) ? 1 : 0;
  EXPECT_EQ(IPodFixture::DatabaseTitles(pod).size(), static_cast<std::size_t>(kAdds + 1));
  EXPECT_TRUE(Unnamed(pod).empty());
  // The journal's opening, a few groups of reserved names, one flush of the whole batch and
  // whatever the database's own write flushes.
  EXPECT_LE(flushes, 12) << kAdds << " songs";
}

TEST_F(BatchFlushTest, AKillAtOrAfterAnyCopyLeavesNoUnnamedSongAndNoJournal) {
  // The songs' names are reserved in the journal in groups: a kill at each copy of the batch
  // (its file not yet made) and right after it (made, unflushed, named by nobody else) must
  // both leave the device as it was once it is loaded again.
  constexpr int kAdds = 40;  // more than the first group of names
  std::vector<long> creates;
  {
    const std::string pod = FreshCopy("count");
    const std::vector<std::string> trace = AddBatch(pod, kAdds, fsshim::Mode::kCount, 0);
    const std::string created = "open " + pod + "iPod_Control/Music/";
    for (std::size_t i = 0; i < trace.size(); ++i)
      if (trace[i].rfind(created, 0) == 0 && trace[i].find("/libgpod") != std::string::npos)
        creates.push_back(static_cast<long>(i) + 1);
  }
  ASSERT_EQ(creates.size(), static_cast<std::size_t>(kAdds));
  for (std::size_t copy = 0; copy < creates.size(); ++copy) {
    for (long after : {0L, 1L}) {
      const std::string pod = FreshCopy("kill");
      AddBatch(pod, kAdds, fsshim::Mode::kFrozenFromK, creates[copy] + after);
      VaultDevice again(pod, "");
      const std::string where =
          "killed " + std::string(after == 0 ? "at" : "after") + " copy " + std::to_string(copy + 1);
      EXPECT_EQ(IPodFixture::DatabaseTitles(pod), std::vector<std::string>({"Old"})) << where;
      EXPECT_TRUE(Unnamed(pod).empty()) << where << ": " << Unnamed(pod).front();
      EXPECT_FALSE(testsupport::Exists(pod + "iPod_Control/iTunes/TrackVault.journal")) << where;
      EXPECT_TRUE(again.GetInfo()->IsSupported()) << where;
    }
  }
}

TEST_F(BatchFlushTest, AReservedNameThatAnotherProgramTakesIsLeftToIt) {
  // The batch has noted names for its next copies; another program writes a song of the same
  // shape under one of them before the batch gets there.
  struct Case {
    const char* name;
    bool killed;  // else committed
  };
  for (const Case c : {Case{"committed", false}, Case{"killed before the commit", true}}) {
    const std::string pod = FreshCopy("taken");
    std::string stranger;
    {
      VaultDevice device(pod, "");
      IPodContainer* music = Music(&device);
      ASSERT_TRUE(device.BeginUpdate()) << c.name;
      ASSERT_EQ(music->AddFile(platform::Utf8ToUtf16(song).c_str()), kIPodOk) << c.name;
      std::istringstream journal(testsupport::ReadFile(pod + "iPod_Control/iTunes/TrackVault.journal"));
      for (std::string line; std::getline(journal, line) && stranger.empty();)
        if (line.rfind("C ", 0) == 0 && !testsupport::Exists(pod + line.substr(2)))
          stranger = pod + line.substr(2);
      ASSERT_FALSE(stranger.empty()) << c.name << ": names reserved ahead";
      std::ofstream(stranger) << "not ours";
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(music->AddFile(platform::Utf8ToUtf16(song).c_str()), kIPodOk) << c.name;
      if (c.killed) fsshim::Arm(pod, fsshim::Mode::kFrozenFromK, 1);
      if (!device.CommitUpdate()) device.RollbackUpdate();
      fsshim::Disarm();
    }
    VaultDevice again(pod, "");
    EXPECT_EQ(IPodFixture::DatabaseTitles(pod).size(), c.killed ? 1u : 6u) << c.name;
    EXPECT_EQ(testsupport::ReadFile(stranger), "not ours") << c.name;
    EXPECT_EQ(Unnamed(pod), std::vector<std::string>({stranger})) << c.name;
  }
}

}  // namespace
