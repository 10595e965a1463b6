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
#include <ostream>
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

using testsupport::Exists;
using testsupport::Listing;
using testsupport::ReadFile;

std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text); }

// What the device holds as libgpod reads it: track titles, playlists with their members, the
// photos, and the size of every thumbnail file.
struct PodState {
  // Tracks and playlists share this list, told apart by how a line begins: "track a" or "list
  // List: a b".
  std::vector<std::string> tracks;
  std::size_t photos = 0;
  std::map<std::string, long long> thumbFiles;
  // Photos count by number and thumbnail files by name and size, so a database rewritten with
  // other ids but the same content still compares equal.
  bool operator==(const PodState& other) const {
    return tracks == other.tracks && photos == other.photos && thumbFiles == other.thumbFiles;
  }
};

// Does not fail on a broken device: a track database that cannot be read becomes the one line
// "does not parse", which equals no readable state, and a photo database that cannot be read
// counts as zero photos.
PodState ReadState(const std::string& root) {
  PodState state;
  if (Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr)) {
    for (GList* item = db->tracks; item; item = item->next)
      state.tracks.push_back(std::string("track ") + (static_cast<Itdb_Track*>(item->data)->title ?: ""));
    // The master playlist is in this list too, so the iPod's name is part of the state.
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
  // Makes the order of tracks and playlists in the database irrelevant. The order of members
  // inside a playlist stays in its line and does count.
  std::sort(state.tracks.begin(), state.tracks.end());
  if (Itdb_PhotoDB* photos = itdb_photodb_parse(root.c_str(), nullptr)) {
    state.photos = g_list_length(photos->photos);
    itdb_photodb_free(photos);
  }
  // Read from the folder and not from the photo database, so thumbnail data left behind by an
  // undone add shows up even when the number of photos is right.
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
  // Matches the base plus exactly six characters, as temporary files are named: "iTunesDB.ABC123"
  // has 9 + 6 and matches, "iTunesDB" itself is too short.
  auto temporary = [](const std::string& name, const std::string& base) {
    return name.size() == base.size() + 6 && name.compare(0, base.size(), base) == 0;
  };
  for (const std::string& name : Listing(root + "iPod_Control/iTunes"))
    // The device's lock file stays: it is held, not left.
    if (temporary(name, "iTunesDB.") || (name.rfind("TrackVault.", 0) == 0 && name != "TrackVault.lock"))
      found.push_back(name);
  for (const std::string& name : Listing(root + "Photos"))
    if (temporary(name, "Photo Database.")) found.push_back(name);
  return found;
}

// Songs in the music folders that the database does not name.
std::vector<std::string> UnnamedSongs(const std::string& root) {
  // Relies on both sets spelling paths alike, which DatabaseFiles sees to. If the database does
  // not parse, this set is empty and all songs count as unnamed.
  const std::set<std::string> named = IPodFixture::DatabaseFiles(root);
  std::vector<std::string> unnamed;
  for (const std::string& file : IPodFixture::MusicFiles(root))
    if (named.count(file) == 0) unnamed.push_back(file);
  return unnamed;
}

IPodContainer* Kind(IPodDevice* device, std::uint32_t kind) { return device->GetContainer(kind, true); }

// Runs parallel to kFaultModes: the name at an index belongs to the mode at that index, and
// PhotoSweep::mode counts into both, so the two arrays have to change together.
const char* const kFaultNames[] = {"the call fails once", "the device is full from the call on",
                                   "killed at the call"};
const fsshim::Mode kFaultModes[] = {fsshim::Mode::kFailOnce, fsshim::Mode::kFullFromK,
                                    fsshim::Mode::kFrozenFromK};

// An iPod with two songs in a playlist and one photo, all put there by libgpod.
class PhotoBackupSafetyTest : public ::testing::Test {
 protected:
  // The titles on the device come from the file names, so the state reads "track a" and "track b".
  // The pictures and the song to add later are made here as well, before a test arms a fault, so
  // ffmpeg's work is not disturbed.
  void SetUp() override {
    root = fixture.MakeIPod("pod");
    fixture.AddTracksWithLibgpod(root, {fixture.MakeAudio("a.mp3", "A"), fixture.MakeAudio("b.mp3", "B")},
                                 "List");
    fixture.AddPhotosWithLibgpod(root, {fixture.MakePicture("old.png")});
    pictureOne = fixture.MakePicture("one.png");
    pictureTwo = fixture.MakePicture("two.jpg");
    song = fixture.MakeAudio("song.mp3", "Song");
  }
  // A failed ASSERT leaves the test at once, possibly with the shim still armed. Both settings are
  // shared by the whole process, so they are undone here before the fixture removes its folder and
  // the next test begins.
  void TearDown() override {
    fsshim::Disarm();
    platform::SetProductLogFolder("");
  }

  std::string FreshCopy(const std::string& name, const std::string& from = {}) {
    const std::string copy = fixture.folder() + name + "/";
    // Sweeps use one name over and over. Without this, cp would find the folder there and put the
    // new copy inside it, and the test would go on reading the old one. No device may still be
    // open on the former copy.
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
  // "<pod>" stands for the root of the copy and is filled in below. The texts for the temporary
  // files stop at the dot, because the ending differs each time. In the last case the new photo
  // database is already in place when the failure comes, so it has to be taken back.
  const Case cases[] = {
      {"the photo database's temporary file cannot be made", "open <pod>Photos/Photo Database.", true},
      {"its rename fails", "rename <pod>Photos/Photo Database.", true},
      {"the track database fails after the photo database is in place",
       "rename <pod>iPod_Control/iTunes/iTunesDB.", false},
  };
  for (const Case& c : cases) {
    const std::string pod = FreshCopy("photo");
    // A log folder for each case, so that a message from an earlier case cannot satisfy the check
    // below.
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
      // Disarmed before reading back, since ReadState opens files of the same pod.
      fsshim::Disarm();
      EXPECT_EQ(ReadState(pod), before) << c.name << ": " << Describe(ReadState(pod));
      // The open device has to agree with the disk: if it still counted the failed photo, the
      // retry would start from a wrong list.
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
    // Opened once the first device is closed, so anything the failed try left to settle would be
    // settled now. One photo before the add has to be two here, neither one nor three.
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
  // Nothing has begun when this fails, so there is nothing to roll back.
  if (!device.BeginUpdate()) return false;
  IPodContainer* photos = Kind(&device, kIPodKindPhoto);
  // The chain stops at the first failure: the adds after it do not run, CommitUpdate is skipped,
  // and the rollback has to undo those that went through. A commit that fails is rolled back too.
  bool ok = photos != nullptr && photos->AddFile(Wide(one).c_str()) == kIPodOk &&
            photos->AddFile(Wide(two).c_str()) == kIPodOk &&
            Kind(&device, kIPodKindMusic)->AddFile(Wide(song).c_str()) == kIPodOk;
  ok = ok && device.CommitUpdate();
  if (!ok) device.RollbackUpdate();
  return ok;
}

// The sweep over photo adds, one case of the test per device and kind of fault, so that they
// run side by side.
struct PhotoSweep {
  const char* name;
  bool withPhotos;   // else the device has no photo database yet
  std::size_t mode;  // into kFaultModes
};

// GoogleTest finds this by its name and argument and prints the sweep's name instead of the raw
// bytes of the struct.
void PrintTo(const PhotoSweep& sweep, std::ostream* out) { *out << sweep.name; }

class PhotoAddSweep : public PhotoBackupSafetyTest, public ::testing::WithParamInterface<PhotoSweep> {};

// A first batch without faults counts the file calls and records the state meant. Then the batch
// runs again on a fresh copy for each call k, with the fault placed there. With 40 calls there are
// 41 rounds, the last one lying past the end of a run without faults.
TEST_P(PhotoAddSweep, FaultSweepOverPhotoAdds) {
  const PhotoSweep& sweep = GetParam();
  std::string base = root;
  // A second iPod, since the one from SetUp already has a photo. Here the batch has to make the
  // photo database and its thumbnails, and undoing it has to leave none of them.
  if (!sweep.withPhotos) {
    base = fixture.MakeIPod("bare");
    fixture.AddTracksWithLibgpod(base, {fixture.MakeAudio("c.mp3", "C")}, "List");
  }
  const PodState old = ReadState(base);
  PodState meant;
  long calls = 0;
  {
    const std::string pod = FreshCopy("sweep", base);
    VaultDevice device(pod, "");
    // Armed after the device is opened, so the calls of loading are not counted. The rounds below
    // keep the same order, which makes k mean the same call there as here.
    fsshim::Arm(pod, fsshim::Mode::kCount, 0);
    ASSERT_TRUE(RunPhotoBatch(device, pictureOne, pictureTwo, song));
    calls = fsshim::Calls();
    fsshim::Disarm();
    meant = ReadState(pod);
    // Makes sure that the old and the meant state differ: 1 photo becomes 3, or 0 becomes 2.
    ASSERT_EQ(meant.photos, old.photos + 2);
  }
  int cases = 0, held = 0;
  for (long k = 1; k <= calls + 1; ++k) {
    ++cases;
    const std::string pod = FreshCopy("sweep", base);
    bool committed = false;
    std::vector<std::string> trace;
    {
      VaultDevice device(pod, "");
      fsshim::Arm(pod, kFaultModes[sweep.mode], k);
      committed = RunPhotoBatch(device, pictureOne, pictureTwo, song);
      // Taken while still armed, to name the call at fault in a failure message.
      trace = fsshim::Trace();
      fsshim::Disarm();
    }
    VaultDevice again(pod, "");  // the next load settles what the journals list
    const PodState state = ReadState(pod);
    std::string failure;
    // Only two states are allowed, and a reported commit allows just the new one. A batch that
    // reports failure and yet left the complete new state passes, since a fault may come after the
    // point where the change took hold. The checks stop at the first rule broken.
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
      // Does not end the test, so one run reports all the calls that break a rule. k counts from 1
      // and the trace from 0; a round whose fault lies past the last call prints "none".
      ADD_FAILURE() << sweep.name << ", " << kFaultNames[sweep.mode] << ", call " << k << " ("
                    << (k <= static_cast<long>(trace.size()) ? trace[k - 1] : "none") << "): " << failure
                    << "; state " << Describe(state) << "; meant " << Describe(meant);
    }
  }
  std::printf("photo add fault sweep, %s, %s: %d cases (%ld calls), %d held\n", sweep.name,
              kFaultNames[sweep.mode], cases, calls, held);
  EXPECT_EQ(held, cases);
}

// Two devices times three faults; the last number is the index into kFaultModes. The names become
// part of the test names, where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, PhotoAddSweep,
    ::testing::Values(PhotoSweep{"WithPhotos_FailOnce", true, 0}, PhotoSweep{"WithPhotos_Full", true, 1},
                      PhotoSweep{"WithPhotos_Killed", true, 2}, PhotoSweep{"FirstPhotos_FailOnce", false, 0},
                      PhotoSweep{"FirstPhotos_Full", false, 1}, PhotoSweep{"FirstPhotos_Killed", false, 2}),
    [](const ::testing::TestParamInfo<PhotoSweep>& info) { return info.param.name; });

// ---- backups ----

void AppendSysInfo(const std::string& root, const std::string& line) {
  // Appends, because the file already holds the model. Tests add the serial before they open a
  // device; it then begins the names of its backups, as in "GEN1.itunesdb".
  std::ofstream out(root + "iPod_Control/Device/SysInfo", std::ios::binary | std::ios::app);
  out << line << "\n";
}

// The backups in a folder by name, with their bytes; side files of origin left out.
std::map<std::string, std::string> Generations(const std::string& folder) {
  std::map<std::string, std::string> found;
  // The size check keeps "size() - 7" from wrapping around for short names. Anything not ending in
  // ".origin" is taken in, so a stray file makes a comparison with the expected backups fail.
  for (const std::string& name : Listing(folder))
    if (name.size() < 7 || name.compare(name.size() - 7, 7, ".origin") != 0)
      found[name] = ReadFile(folder + name);
  return found;
}

TEST_F(PhotoBackupSafetyTest, FailedBackupsKeepEveryGeneration) {
  const std::string work = fixture.folder() + "app/", backups = work + "backup/";
  mkdir(work.c_str(), 0755);
  AppendSysInfo(root, "pszSerialNumber: GEN1");
  VaultDevice device(root, "");
  device.SetWorkFolder(Wide(work).c_str());
  // Each change first backs up the database as it stands. Five changes give "GEN1.itunesdb", the
  // newest, and ".1" to ".4", the oldest, which is as many as are kept.
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(device.CreatePlaylist(Wide("G" + std::to_string(i)).c_str(), nullptr, 0), kIPodOk);
  const std::map<std::string, std::string> kept = Generations(backups);
  ASSERT_EQ(kept.size(), 5u);
  // The copy into the backup folder cannot be made, four times over; the changes themselves go on.
  fsshim::Arm(backups, fsshim::Mode::kFailMatching, 0, "open " + backups + "GEN1.itunesdb.");
  // Four in a row, because moving the old backups down before the new copy exists would lose one
  // more of them with each failure.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(device.CreatePlaylist(Wide("F" + std::to_string(i)).c_str(), nullptr, 0), kIPodOk);
  fsshim::Disarm();
  // Compares names and bytes. Comparing inside EXPECT_TRUE keeps whole databases out of the
  // failure message.
  EXPECT_TRUE(Generations(backups) == kept) << "every generation as it was";
}

// The next start removes what a backup cut short left in the backup folder, and nothing where
// that folder is a link: backups are never written through one, so what it leads to is not ours.
TEST_F(PhotoBackupSafetyTest, LeftoversGoOnlyFromTheRealBackupFolder) {
  struct Case {
    const char* name;
    bool linked;
  };
  const Case cases[] = {{"the backup folder", false}, {"a link as the backup folder", true}};
  // A copy under a temporary name, an oldest generation set aside, and a side file whose backup
  // "GONE.itunesdb" does not exist.
  const std::vector<std::string> leftovers = {"GEN1.itunesdb.abc123", "GEN1.itunesdb.4.dropped",
                                              "GONE.itunesdb.origin"};
  int index = 0;
  for (const Case& c : cases) {
    const std::string work = fixture.folder() + "leftovers" + std::to_string(index++) + "/";
    const std::string elsewhere = work + "elsewhere/";
    mkdir(work.c_str(), 0755);
    mkdir(elsewhere.c_str(), 0755);
    // The files are written into the real folder in both cases; in the linked one, the work
    // folder's "backup" just leads there.
    const std::string folder = c.linked ? elsewhere : work + "backup/";
    if (c.linked)
      ASSERT_EQ(symlink(elsewhere.c_str(), (work + "backup").c_str()), 0) << c.name;
    else
      mkdir(folder.c_str(), 0755);
    for (const std::string& name : leftovers)
      testsupport::WriteFile(folder + name, "left by a backup cut short");
    VaultDevice device(root, "");
    // The device learns here where its backups go. No change to the iPod follows, so what
    // disappears has to go at the start itself and not with a later backup.
    device.SetWorkFolder(Wide(work).c_str());
    // With a real folder all three have to be gone, with a link all three have to remain.
    for (const std::string& name : leftovers)
      EXPECT_EQ(Exists(folder + name), c.linked) << c.name << ": " << name;
  }
}

// Faults are aimed at the backup folder alone, so the change on the iPod has to succeed in all
// rounds, whatever becomes of its backup.
TEST_F(PhotoBackupSafetyTest, FaultSweepOverABackup) {
  const std::string work = fixture.folder() + "app/", backups = work + "backup/";
  mkdir(work.c_str(), 0755);
  AppendSysInfo(root, "pszSerialNumber: GEN1");
  {
    VaultDevice device(root, "");
    device.SetWorkFolder(Wide(work).c_str());
    for (int i = 0; i < 5; ++i)
      ASSERT_EQ(device.CreatePlaylist(Wide("G" + std::to_string(i)).c_str(), nullptr, 0), kIPodOk);
  }
  const std::map<std::string, std::string> kept = Generations(backups);
  // The database with G0 to G4, which the next change will back up. The newest backup kept so far
  // was made before G4 and holds G0 to G3.
  const std::string database = ReadFile(root + "iPod_Control/iTunes/iTunesDB");
  // A good backup moves every generation one down and puts the database in front.
  std::map<std::string, std::string> rotated = {{"GEN1.itunesdb", database}};
  // So ".1" now holds G0 to G3, and ".4" holds what ".3" held, the database with G0. The former
  // ".4", made before G0, drops out.
  rotated["GEN1.itunesdb.1"] = kept.at("GEN1.itunesdb");
  for (int n = 2; n <= 4; ++n)
    rotated["GEN1.itunesdb." + std::to_string(n)] = kept.at("GEN1.itunesdb." + std::to_string(n - 1));
  // A kill in the middle of moving them down may leave any generation but the newest two
  // once or twice, never anything else, and drops at most the oldest.
  auto Within = [&](const std::map<std::string, std::string>& now) {
    // Goes by contents and not by names, since a kill between two renames leaves a generation
    // under its old name, its new one or both. The set folds such doubles into one.
    std::set<std::string> contents;
    for (const auto& entry : now) {
      const std::string& bytes = entry.second;
      if (bytes != database &&
          std::none_of(kept.begin(), kept.end(), [&](const auto& g) { return g.second == bytes; }))
        return false;
      contents.insert(bytes);
    }
    // ".4" may be missing because a good backup drops it anyway; the other four have to be found
    // under some name.
    for (const auto& [name, bytes] : kept)
      if (name != "GEN1.itunesdb.4" && contents.count(bytes) == 0) return false;
    return true;
  };
  // A name in the backup folder that is neither a backup nor its side file.
  auto Stray = [&](const std::map<std::string, std::string>& now) {
    // Generations takes in all names without ".origin", so what turns up here is a side file
    // without its backup: "GEN1.itunesdb.2.origin" is in order only while "GEN1.itunesdb.2" is
    // there.
    for (const std::string& name : Listing(backups))
      if (now.count(name) == 0 &&
          (name.size() < 7 || now.count(name.substr(0, name.size() - 7)) == 0 || !name.ends_with(".origin")))
        return name;
    return std::string();
  };
  const std::string savedWork = fixture.folder() + "saved-app/";
  ASSERT_TRUE(testsupport::Run({"cp", "-a", work, savedWork}));
  // Puts back the five generations, which each round changes. It throws because an ASSERT inside a
  // lambda would leave just the lambda, and the round would go on with a broken folder.
  auto freshWork = [&] {
    platform::RemoveTree(work);
    if (!testsupport::Run({"cp", "-a", savedWork, work})) throw std::runtime_error("cp failed");
  };
  long calls = 0;
  {
    freshWork();
    // Copied from root, which has the serial and G0 to G4 but no "New", so each round backs up the
    // same database under the same names.
    const std::string pod = FreshCopy("backup");
    VaultDevice device(pod, "");
    device.SetWorkFolder(Wide(work).c_str());
    fsshim::Arm(backups, fsshim::Mode::kCount, 0);
    ASSERT_EQ(device.CreatePlaylist(u"New", nullptr, 0), kIPodOk);
    calls = fsshim::Calls();
    fsshim::Disarm();
    ASSERT_TRUE(Generations(backups) == rotated);
  }
  // With a shim that saw no calls, the sweep would shrink to rounds without a fault and pass
  // without testing anything.
  ASSERT_GT(calls, 5);
  int cases = 0, held = 0;
  for (std::size_t m = 0; m < std::size(kFaultModes); ++m) {
    for (long k = 1; k <= calls + 1; ++k) {
      ++cases;
      freshWork();
      const std::string pod = FreshCopy("backup");
      std::uint8_t result = 0;
      std::vector<std::string> trace;
      {
        VaultDevice device(pod, "");
        device.SetWorkFolder(Wide(work).c_str());
        // Armed after SetWorkFolder, so the cleaning at the start is neither counted nor
        // disturbed.
        fsshim::Arm(backups, kFaultModes[m], k);
        result = device.CreatePlaylist(u"New", nullptr, 0);
        trace = fsshim::Trace();
        fsshim::Disarm();
      }
      VaultDevice again(pod, "");
      again.SetWorkFolder(Wide(work).c_str());  // the next start
      const std::map<std::string, std::string> now = Generations(backups);
      std::string failure;
      // The old set is right where the backup failed and the moved set where it went through. A
      // state in between is accepted after a kill alone, and then only as far as Within allows;
      // after a failed call or a full disk the backup has to put things in order by itself.
      if (result != kIPodOk)
        failure = "a failed backup stopped the change";
      else if (!(now == kept) && !(now == rotated) &&
               (kFaultModes[m] != fsshim::Mode::kFrozenFromK || !Within(now)))
        failure = "the generations are neither kept nor moved down behind a good copy (" +
                  std::to_string(now.size()) + " files)";
      else if (const std::string stray = Stray(now); !stray.empty())
        failure = "left in the backup folder: " + stray;
      if (failure.empty()) {
        ++held;
      } else {
        ADD_FAILURE() << kFaultNames[m] << ", call " << k << " ("
                      << (k <= static_cast<long>(trace.size()) ? trace[k - 1] : "none") << "): " << failure;
      }
    }
  }
  // With 12 calls this makes 3 times 13, or 39 cases.
  std::printf("backup fault sweep: %d cases (%ld calls, 3 kinds of fault), %d held\n", cases, calls, held);
  EXPECT_EQ(held, cases);
}

// ---- restore ----

TEST_F(PhotoBackupSafetyTest, ABackupTellsWhichDeviceItCameFrom) {
  // The serials are all that is set apart between the two iPods' SysInfo files here, and they have
  // to be there before the devices are opened.
  AppendSysInfo(root, "pszSerialNumber: ONE1");
  const std::string other = fixture.MakeIPod("other");
  AppendSysInfo(other, "pszSerialNumber: TWO2");
  VaultDevice device(root, ""), otherDevice(other, "");
  const std::string mine = fixture.folder() + "mine.itunesdb", theirs = fixture.folder() + "theirs.itunesdb";
  ASSERT_TRUE(device.BackupDatabase(Wide(mine).c_str()));
  ASSERT_TRUE(otherDevice.BackupDatabase(Wide(theirs).c_str()));
  // Backups from before side files were kept: the bare databases.
  const std::string oldMine = fixture.folder() + "old-mine", oldTheirs = fixture.folder() + "old-theirs";
  // Copies the bytes under a new name without the ".origin" file, so the origin has to be found
  // without its help.
  testsupport::WriteFile(oldMine, ReadFile(mine));
  testsupport::WriteFile(oldTheirs, ReadFile(theirs));
  const std::string garbage = fixture.folder() + "garbage";
  testsupport::WriteFile(garbage, "not a database at all");
  struct Case {
    const char* name;
    std::string file;
    std::uint8_t origin;
  };
  const Case cases[] = {
      {"its own backup", mine, kIPodBackupOfThisDevice},
      {"another iPod's backup", theirs, kIPodBackupOfOtherDevice},
      {"its own backup without a side file", oldMine, kIPodBackupOfThisDevice},
      {"another iPod's backup without a side file", oldTheirs, kIPodBackupOfOtherDevice},
      {"a file that is no database", garbage, kIPodBackupUnreadable},
      {"a file that is not there", fixture.folder() + "missing", kIPodBackupUnreadable},
  };
  // All files are put to the first device, so "theirs" is another iPod's backup from its point of
  // view. A missing file and a file of garbage give the same answer.
  for (const Case& c : cases) EXPECT_EQ(device.CheckBackupOrigin(Wide(c.file).c_str()), c.origin) << c.name;
  // The side file lies next to the backup, under its full name plus ".origin", and names the
  // device's serial.
  EXPECT_NE(ReadFile(mine + ".origin").find("serial: ONE1"), std::string::npos);
}

TEST_F(PhotoBackupSafetyTest, ARestoreOntoAModelThatSignsItsDatabaseIsSignedForIt) {
  // A video iPod's database (unsigned) restored onto a classic, whose database carries a
  // checksum made from its FireWire id.
  const std::string backup = fixture.folder() + "video.itunesdb";
  {
    VaultDevice video(root, "");
    ASSERT_TRUE(video.BackupDatabase(Wide(backup).c_str()));
  }
  // libgpod makes a classic's database only knowing its FireWire id.
  const std::string classic = fixture.folder() + "classic/";
  ASSERT_TRUE(testsupport::Run({"mkdir", "-p", classic + "iPod_Control/Device"}));
  testsupport::WriteFile(classic + "iPod_Control/Device/SysInfo", "FirewireGuid: 0x000A2700138F1A2B\n");
  // Leads to the folder made above. MakeIPod goes on when the folder exists, so libgpod finds the
  // FireWire id there.
  fixture.MakeIPod("classic", "Classic", "MB029");
  VaultDevice device(classic, "");
  ASSERT_TRUE(device.GetInfo()->IsSupported());
  ASSERT_TRUE(device.RestoreDatabase(Wide(backup).c_str()));
  const std::string restored = ReadFile(classic + "iPod_Control/iTunes/iTunesDB");
  // What libgpod itself writes of the backup for this device, with its SysInfo.
  const std::string reference = FreshCopy("classic-reference", classic);
  // Parsing a bare file ties the database to no device. Setting the mount point to the reference
  // copy lets libgpod read that copy's SysInfo and choose the signature for a classic when it
  // writes.
  Itdb_iTunesDB* db = itdb_parse_file(backup.c_str(), nullptr);
  ASSERT_NE(db, nullptr);
  itdb_set_mountpoint(db, reference.c_str());
  ASSERT_TRUE(itdb_write(db, nullptr));
  itdb_free(db);
  const std::string rewritten = ReadFile(reference + "iPod_Control/iTunes/iTunesDB");
  // Its header names the signing scheme that libgpod uses for this device and carries a signature
  // (libgpod gives new playlists random ids, so the bytes themselves differ from write to write).
  constexpr std::size_t kScheme = 0x30, kHash58 = 0x58, kHash58Size = 20;
  // The signature ends at 0x58 + 20, that is 88 + 20 = 108 bytes, so the substr calls on the
  // restored file below stay inside it.
  ASSERT_GT(restored.size(), kHash58 + kHash58Size);
  // The backup starts without a scheme, so one found in the restored file was put there by the
  // restore.
  ASSERT_EQ(ReadFile(backup).substr(kScheme, 2), std::string(2, '\0')) << "the backup is not signed";
  EXPECT_EQ(restored.substr(kScheme, 2), rewritten.substr(kScheme, 2));
  EXPECT_NE(restored.substr(kHash58, kHash58Size), std::string(kHash58Size, '\0')) << "signed";
  // Tracks and playlists alone, as root also has a photo and the classic none. The iPod's name
  // comes over too: the master playlist is in this list.
  EXPECT_EQ(ReadState(classic).tracks, ReadState(root).tracks);
}

TEST_F(PhotoBackupSafetyTest, FaultSweepOverARestore) {
  const std::string backup = fixture.folder() + "pod.itunesdb";
  {
    VaultDevice device(root, "");
    ASSERT_TRUE(device.BackupDatabase(Wide(backup).c_str()));
    IPodListEntry* entry = device.GetPlaylist(0);
    ASSERT_NE(entry, nullptr);
    // The rename makes the present database differ from the backup. Without it the old and the
    // restored state would be equal, and the sweep could not tell a restore from none.
    ASSERT_EQ(device.RenamePlaylist(device.GetContainer(entry->GetId(), false), u"Renamed", 0), kIPodOk);
  }
  // Taken after the device is closed; all rounds start from this copy, with the renamed playlist
  // in place.
  const std::string changedRoot = FreshCopy("changed");
  const PodState changed = ReadState(changedRoot);
  PodState meant;
  long calls = 0;
  {
    const std::string pod = FreshCopy("restore", changedRoot);
    VaultDevice device(pod, "");
    // Watches the pod alone. The backup lies outside it, so faults strike the work on the device
    // and not the reading of the backup.
    fsshim::Arm(pod, fsshim::Mode::kCount, 0);
    ASSERT_TRUE(device.RestoreDatabase(Wide(backup).c_str()));
    calls = fsshim::Calls();
    fsshim::Disarm();
    meant = ReadState(pod);
    // Guards the sweep: with equal states the checks on them would pass whatever the restore did.
    ASSERT_FALSE(meant == changed);
  }
  int cases = 0, held = 0;
  for (std::size_t m = 0; m < std::size(kFaultModes); ++m) {
    for (long k = 1; k <= calls + 1; ++k) {
      ++cases;
      const std::string pod = FreshCopy("restore", changedRoot);
      bool restored = false;
      std::vector<std::string> trace;
      {
        VaultDevice device(pod, "");
        fsshim::Arm(pod, kFaultModes[m], k);
        restored = device.RestoreDatabase(Wide(backup).c_str());
        trace = fsshim::Trace();
        fsshim::Disarm();
      }
      // Opened before the state is read, since loading settles what an interrupted restore left
      // behind.
      VaultDevice again(pod, "");
      const PodState state = ReadState(pod);
      std::string failure;
      // Both databases name the same two songs, so no file may be unnamed whichever one is in
      // place. As with the photos, a restore that reports failure but is complete passes, while
      // one that reports success has to be complete.
      if (!(state == changed) && !(state == meant))
        failure = "neither the database before nor the restored one";
      else if (restored && !(state == meant))
        failure = "reported restored without the restored database";
      else if (!UnnamedSongs(pod).empty())
        failure = "a song that nothing names: " + UnnamedSongs(pod)[0];
      else if (!LeftOnDevice(pod).empty())
        failure = "left on the device: " + LeftOnDevice(pod)[0];
      else if (!again.GetInfo()->IsSupported())
        failure = "the device is no longer writable";
      if (failure.empty()) {
        ++held;
      } else {
        ADD_FAILURE() << kFaultNames[m] << ", call " << k << " ("
                      << (k <= static_cast<long>(trace.size()) ? trace[k - 1] : "none") << "): " << failure
                      << "; state " << Describe(state);
      }
    }
  }
  std::printf("restore fault sweep: %d cases (%ld calls, 3 kinds of fault), %d held\n", cases, calls, held);
  // Repeats the result as a count; the rounds that broke a rule have been reported one by one
  // above.
  EXPECT_EQ(held, cases);
}

}  // namespace
