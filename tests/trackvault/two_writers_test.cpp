// Two programs on one iPod: this test's device holds it while a second program (a process of
// its own) loads it and tries a change at each point of a batch. The second one shows the device
// read-only and says why; the first one's batch lands whole; nothing either one was told is done
// goes missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "outside/trackvault/vault_device.h"
#include "platform/helper_process.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "plug/track_vault.h"
#include "tests/support/process.h"
#include "tests/trackvault/ipod_fixture.h"

using trackvault::VaultDevice;

namespace {

std::u16string U16(const std::string& text) { return platform::Utf8ToUtf16(text); }

IPodContainer* Music(IPodDevice* device) { return device->GetContainer(kIPodKindMusic, true); }

std::uint32_t KeyOfTitle(IPodContainer* list, const std::string& title) {
  for (std::uint32_t i = 0; i < list->GetTrackCount(); ++i) {
    const std::uint32_t key = list->GetTrackKey(i);
    if (Text(list->GetTrack(key), &IPodTrack::GetTitle) == title) return key;
  }
  return 0;
}

// What the second program saw and did.
struct Second {
  bool ran = false;
  bool supported = false;
  int result = -1;
  std::string reason;
};

Second RunSecond(const std::vector<std::string>& arguments) {
  const platform::HelperResult run = platform::RunHelper(platform::ProgramFolder() + "/vault_second_program",
                                                         arguments, std::chrono::seconds(60));
  Second second;
  const std::string line = run.LastLine("supported=");
  if (!run.Succeeded() || line.empty()) return second;
  second.ran = true;
  second.supported = line[0] == '1';
  const std::size_t result = line.find("result=");
  if (result != std::string::npos) second.result = std::stoi(line.substr(result + 7));
  const std::size_t reason = line.find("reason=");
  if (reason != std::string::npos) second.reason = line.substr(reason + 7);
  return second;
}

struct Content {
  std::set<std::string> titles, playlists;
  std::size_t missingFiles = 0;
};

// Read back with libgpod, through the fixture's readers.
Content ReadContent(const std::string& root) {
  Content content;
  for (const std::string& title : IPodFixture::DatabaseTitles(root)) content.titles.insert(title);
  for (const std::string& playlist : IPodFixture::DatabasePlaylists(root)) content.playlists.insert(playlist);
  const std::set<std::string> present = IPodFixture::MusicFiles(root);
  for (const std::string& file : IPodFixture::DatabaseFiles(root))
    content.missingFiles += present.count(file) == 0;
  return content;
}

class HostileTwoWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    templatePod = fixture.MakeIPod("template");
    fixture.AddTracksWithLibgpod(
        templatePod, {fixture.MakeAudio("Old1.mp3", "Old1"), fixture.MakeAudio("Old2.mp3", "Old2")},
        "Old list");
    newOne = fixture.MakeAudio("n1.mp3", "New One");
    newTwo = fixture.MakeAudio("n2.mp3", "New Two");
    secondSong = fixture.MakeAudio("s.mp3", "Second Song");
  }

  std::string FreshCopy(const std::string& name) {
    const std::string copy = fixture.folder() + name + "/";
    if (!testsupport::Run({"cp", "-a", templatePod, copy})) ADD_FAILURE() << "cp failed";
    return copy;
  }

  IPodFixture fixture;
  std::string templatePod, newOne, newTwo, secondSong;
};

TEST_F(HostileTwoWriters, ASecondProgramNeitherSettlesTheFirstsBatchNorWritesOverIt) {
  // The first program's batch, step by step; the second program comes in after `steps` of them.
  struct Step {
    const char* name;
    std::function<void(IPodDevice&)> run;
  };
  const std::vector<Step> batch = {
      {"begin", [](IPodDevice& d) { EXPECT_TRUE(d.BeginUpdate()); }},
      {"first copy", [&](IPodDevice& d) { EXPECT_EQ(Music(&d)->AddFile(U16(newOne).c_str()), kIPodOk); }},
      {"second copy", [&](IPodDevice& d) { EXPECT_EQ(Music(&d)->AddFile(U16(newTwo).c_str()), kIPodOk); }},
      {"removal",
       [](IPodDevice& d) { EXPECT_EQ(Music(&d)->RemoveTrack(KeyOfTitle(Music(&d), "Old1")), kIPodOk); }},
      {"new playlist", [](IPodDevice& d) { EXPECT_EQ(d.CreatePlaylist(u"First", nullptr, 0), kIPodOk); }},
  };
  struct Try {
    const char* name;
    std::vector<std::string> arguments;  // after the iPod folder
    std::string change;                  // the title or playlist it adds; "" for none
  };
  const std::vector<Try> tries = {
      {"loads it", {"load"}, ""},
      {"adds a song", {"add", secondSong}, "Second Song"},
      {"makes a playlist", {"playlist", "Second"}, "Second"},
  };
  int cases = 0, held = 0;
  for (std::size_t steps = 0; steps <= batch.size(); ++steps) {
    for (const Try& t : tries) {
      ++cases;
      const std::string pod = FreshCopy("case" + std::to_string(cases));
      const std::string name = std::string("the second program ") + t.name + " after " +
                               (steps == 0 ? "the first's load" : batch[steps - 1].name);
      std::vector<std::string> arguments = {pod};
      arguments.insert(arguments.end(), t.arguments.begin(), t.arguments.end());
      Second second;
      bool committed = false;
      {
        VaultDevice first(pod, "");
        for (std::size_t i = 0; i < steps; ++i) batch[i].run(first);
        second = RunSecond(arguments);
        for (std::size_t i = steps; i < batch.size(); ++i) batch[i].run(first);
        committed = first.CommitUpdate();
      }
      const Content content = ReadContent(pod);
      // What is lost first, then what the second program was told.
      std::string failure;
      if (!second.ran)
        failure = "the second program did not answer";
      else if (!committed)
        failure = "the first program's batch failed";
      else if (content.missingFiles != 0)
        failure = std::to_string(content.missingFiles) + " tracks of the database have no file";
      else if (second.result == kIPodOk && !t.change.empty() && content.titles.count(t.change) == 0 &&
               content.playlists.count(t.change) == 0)
        failure = "the second program's change was reported done and is lost";
      else if (content.titles != std::set<std::string>{"Old2", "New One", "New Two"} ||
               content.playlists != std::set<std::string>{"Old list", "First"})
        failure = "the first program's batch is not what the device holds";
      else if (second.supported)
        failure = "the second program may change the device";
      else if (second.reason.find("another program is changing this iPod") == std::string::npos)
        failure = "the second program says no reason: \"" + second.reason + "\"";
      if (failure.empty())
        ++held;
      else
        ADD_FAILURE() << name << ": " << failure;
    }
  }
  std::printf(
      "iPod two-writer sweep: %d cases (%zu points of a batch, %zu kinds of second program), %d held\n",
      cases, batch.size() + 1, tries.size(), held);
  EXPECT_EQ(held, cases);
}

// The lock goes with the program that held it: a batch cut short there is settled by the next
// program, which may then change the device.
TEST_F(HostileTwoWriters, TheNextProgramSettlesABatchOnceTheFirstHasGone) {
  const std::string pod = FreshCopy("gone");
  {
    VaultDevice first(pod, "");
    ASSERT_TRUE(first.BeginUpdate());
    ASSERT_EQ(Music(&first)->AddFile(U16(newOne).c_str()), kIPodOk);
    ASSERT_FALSE(RunSecond({pod, "load"}).supported);
  }  // gone without a commit, as after a kill
  const Second second = RunSecond({pod, "playlist", "Later"});
  ASSERT_TRUE(second.ran);
  EXPECT_TRUE(second.supported) << second.reason;
  EXPECT_EQ(second.result, kIPodOk);
  const Content content = ReadContent(pod);
  EXPECT_EQ(content.titles, (std::set<std::string>{"Old1", "Old2"}));
  EXPECT_EQ(content.playlists, (std::set<std::string>{"Old list", "Later"}));
  EXPECT_EQ(IPodFixture::MusicFiles(pod).size(), 2u) << "the cut batch's copy is gone";
}

}  // namespace
