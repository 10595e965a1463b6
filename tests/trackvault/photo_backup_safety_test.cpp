// Photos, database backups and restores under failed calls and kills: what each leaves on the
// iPod and in the backup folder, read back with libgpod.
#include <gpod/itdb.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "outside/trackvault/vault_device.h"
#include "platform/product_log.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "plug/track_vault.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/trackvault/fs_shim.h"
#include "tests/trackvault/ipod_fixture.h"

using trackvault::VaultDevice;

namespace {

using testsupport::Listing;
using testsupport::ReadFile;

std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text); }

// What the device holds as libgpod reads it: track titles, playlists with their members, the
// photos, and the size of every thumbnail file.
struct PodState {
  std::vector<std::string> tracks;
  std::size_t photos = 0;
  std::map<std::string, long long> thumbFiles;
  bool operator==(const PodState& other) const {
    return tracks == other.tracks && photos == other.photos && thumbFiles == other.thumbFiles;
  }
};

PodState ReadState(const std::string& root) {
  PodState state;
  if (Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr)) {
    for (GList* item = db->tracks; item; item = item->next)
      state.tracks.push_back(std::string("track ") + (static_cast<Itdb_Track*>(item->data)->title ?: ""));
    for (GList* item = db->playlists; item; item = item->next) {
      auto* playlist = static_cast<Itdb_Playlist*>(item->data);
      std::string line = std::string("list ") + (playlist->name ?: "") + ":";
      for (GList* member = playlist->members; member; member = member->next)
        line += std::string(" ") + (static_cast<Itdb_Track*>(member->data)->title ?: "");
      state.tracks.push_back(line);
    }
    itdb_free(db);
  } else {
    state.tracks.push_back("does not parse");
  }
  std::sort(state.tracks.begin(), state.tracks.end());
  if (Itdb_PhotoDB* photos = itdb_photodb_parse(root.c_str(), nullptr)) {
    state.photos = g_list_length(photos->photos);
    itdb_photodb_free(photos);
  }
  for (const std::string& name : Listing(root + "Photos/Thumbs")) {
    struct stat info;
    if (stat((root + "Photos/Thumbs/" + name).c_str(), &info) == 0) state.thumbFiles[name] = info.st_size;
  }
  return state;
}

std::string Describe(const PodState& state) {
  std::string text;
  for (const std::string& line : state.tracks) text += line + "; ";
  text += std::to_string(state.photos) + " photos; thumbnails:";
  for (const auto& [name, size] : state.thumbFiles) text += " " + name + "=" + std::to_string(size);
  return text;
}

// Temporary databases, journals and kept copies of ours or libgpod's, left on the device.
std::vector<std::string> LeftOnDevice(const std::string& root) {
  std::vector<std::string> found;
  auto temporary = [](const std::string& name, const std::string& base) {
    return name.size() == base.size() + 6 && name.compare(0, base.size(), base) == 0;
  };
  for (const std::string& name : Listing(root + "iPod_Control/iTunes"))
    if (temporary(name, "iTunesDB.") || name.rfind("TrackVault.", 0) == 0) found.push_back(name);
  for (const std::string& name : Listing(root + "Photos"))
    if (temporary(name, "Photo Database.")) found.push_back(name);
  return found;
}

// Songs in the music folders that the database does not name.
std::vector<std::string> UnnamedSongs(const std::string& root) {
  const std::set<std::string> named = IPodFixture::DatabaseFiles(root);
  std::vector<std::string> unnamed;
  for (const std::string& file : IPodFixture::MusicFiles(root))
    if (named.count(file) == 0) unnamed.push_back(file);
  return unnamed;
}

IPodContainer* Kind(IPodDevice* device, std::uint32_t kind) { return device->GetContainer(kind, true); }

const char* const kFaultNames[] = {"the call fails once", "the device is full from the call on",
                                   "killed at the call"};
const fsshim::Mode kFaultModes[] = {fsshim::Mode::kFailOnce, fsshim::Mode::kFullFromK,
                                    fsshim::Mode::kFrozenFromK};

// An iPod with two songs in a playlist and one photo, all put there by libgpod.
class PhotoBackupSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fixture.MakeIPod("pod");
    fixture.AddTracksWithLibgpod(root, {fixture.MakeAudio("a.mp3", "A"), fixture.MakeAudio("b.mp3", "B")},
                                 "List");
    fixture.AddPhotosWithLibgpod(root, {fixture.MakePicture("old.png")});
    pictureOne = fixture.MakePicture("one.png");
    pictureTwo = fixture.MakePicture("two.jpg");
    song = fixture.MakeAudio("song.mp3", "Song");
  }
  void TearDown() override {
    fsshim::Disarm();
    platform::SetProductLogFolder("");
  }

  std::string FreshCopy(const std::string& name, const std::string& from = {}) {
    const std::string copy = fixture.folder() + name + "/";
    platform::RemoveTree(copy);
    if (!testsupport::Run({"cp", "-a", from.empty() ? root : from, copy}))
      throw std::runtime_error("cp failed");
    return copy;
  }

  IPodFixture fixture;
  std::string root, pictureOne, pictureTwo, song;
};

// ---- photos ----

TEST_F(PhotoBackupSafetyTest, AFailedPhotoWriteIsReportedAndARetryAddsOneCopy) {
  struct Case {
    const char* name;
    std::string failing;  // the trace of the calls that fail
    bool logsPhotoDatabase;
  };
  const Case cases[] = {
      {"the photo database's temporary file cannot be made", "open <pod>Photos/Photo Database.", true},
      {"its rename fails", "rename <pod>Photos/Photo Database.", true},
      {"the track database fails after the photo database is in place",
       "rename <pod>iPod_Control/iTunes/iTunesDB.", false},
  };
  for (const Case& c : cases) {
    const std::string pod = FreshCopy("photo");
    platform::TempFolder logFolder("tvlog");
    platform::SetProductLogFolder(logFolder.path());
    const PodState before = ReadState(pod);
    std::string failing = c.failing;
    failing.replace(failing.find("<pod>"), 5, pod);
    {
      VaultDevice device(pod, "");
      IPodContainer* photos = Kind(&device, kIPodKindPhoto);
      ASSERT_NE(photos, nullptr) << c.name;
      fsshim::Arm(pod, fsshim::Mode::kFailMatching, 0, failing);
      EXPECT_NE(photos->AddFile(Wide(pictureOne).c_str()), kIPodOk) << c.name << ": a failure is no success";
      fsshim::Disarm();
      EXPECT_EQ(ReadState(pod), before) << c.name << ": " << Describe(ReadState(pod));
      EXPECT_EQ(photos->GetTrackCount(), before.photos) << c.name;
      const std::string log = ReadFile(platform::ProductLogFile());
      if (c.logsPhotoDatabase) {
        EXPECT_NE(log.find("writing the photo database of " + pod + ": "), std::string::npos)
            << c.name << log;
      }
      // The retry, as the user makes it.
      ASSERT_EQ(photos->AddFile(Wide(pictureOne).c_str()), kIPodOk) << c.name;
      EXPECT_EQ(photos->GetTrackCount(), before.photos + 1) << c.name;
    }
    VaultDevice again(pod, "");
    EXPECT_EQ(ReadState(pod).photos, before.photos + 1) << c.name << ": one copy of the photo";
    EXPECT_TRUE(LeftOnDevice(pod).empty()) << c.name << ": " << LeftOnDevice(pod)[0];
    platform::SetProductLogFolder("");
  }
}

// One batch as the transfer worker runs it: two photos and a song, then the commit, or the
// rollback after a failure.
bool RunPhotoBatch(IPodDevice& device, const std::string& one, const std::string& two,
                   const std::string& song) {
  if (!device.BeginUpdate()) return false;
  IPodContainer* photos = Kind(&device, kIPodKindPhoto);
  bool ok = photos != nullptr && photos->AddFile(Wide(one).c_str()) == kIPodOk &&
            photos->AddFile(Wide(two).c_str()) == kIPodOk &&
            Kind(&device, kIPodKindMusic)->AddFile(Wide(song).c_str()) == kIPodOk;
  ok = ok && device.CommitUpdate();
  if (!ok) device.RollbackUpdate();
  return ok;
}

TEST_F(PhotoBackupSafetyTest, FaultSweepOverPhotoAdds) {
  struct Start {
    const char* name;
    bool withPhotos;  // else the device has no photo database yet
  };
  const Start starts[] = {{"with a photo database", true}, {"without one", false}};
  int cases = 0, held = 0;
  long allCalls = 0;
  for (const Start& start : starts) {
    std::string base = root;
    if (!start.withPhotos) {
      base = fixture.MakeIPod("bare");
      fixture.AddTracksWithLibgpod(base, {fixture.MakeAudio("c.mp3", "C")}, "List");
    }
    const PodState old = ReadState(base);
    PodState meant;
    long calls = 0;
    {
      const std::string pod = FreshCopy("sweep", base);
      VaultDevice device(pod, "");
      fsshim::Arm(pod, fsshim::Mode::kCount, 0);
      ASSERT_TRUE(RunPhotoBatch(device, pictureOne, pictureTwo, song)) << start.name;
      calls = fsshim::Calls();
      fsshim::Disarm();
      meant = ReadState(pod);
      ASSERT_EQ(meant.photos, old.photos + 2) << start.name;
    }
    allCalls += calls;
    for (std::size_t m = 0; m < std::size(kFaultModes); ++m) {
      for (long k = 1; k <= calls + 1; ++k) {
        ++cases;
        const std::string pod = FreshCopy("sweep", base);
        bool committed = false;
        std::vector<std::string> trace;
        {
          VaultDevice device(pod, "");
          fsshim::Arm(pod, kFaultModes[m], k);
          committed = RunPhotoBatch(device, pictureOne, pictureTwo, song);
          trace = fsshim::Trace();
          fsshim::Disarm();
        }
        VaultDevice again(pod, "");  // the next load settles what the journals list
        const PodState state = ReadState(pod);
        std::string failure;
        if (!(state == old) && !(state == meant))
          failure = "neither the old nor the new state";
        else if (committed && !(state == meant))
          failure = "reported committed without the new state";
        else if (!UnnamedSongs(pod).empty())
          failure = "a song that nothing names: " + UnnamedSongs(pod)[0];
        else if (!LeftOnDevice(pod).empty())
          failure = "left on the device: " + LeftOnDevice(pod)[0];
        else if (!again.GetInfo()->IsSupported())
          failure = "the device is no longer writable";
        if (failure.empty()) {
          ++held;
        } else {
          ADD_FAILURE() << start.name << ", " << kFaultNames[m] << ", call " << k << " ("
                        << (k <= static_cast<long>(trace.size()) ? trace[k - 1] : "none") << "): " << failure
                        << "; state " << Describe(state) << "; meant " << Describe(meant);
        }
      }
    }
  }
  std::printf("photo add fault sweep: %d cases (%ld calls, 2 devices, 3 kinds of fault), %d held\n", cases,
              allCalls, held);
  EXPECT_EQ(held, cases);
}

}  // namespace
