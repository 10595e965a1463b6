// What a batch leaves on an iPod after failed calls, kills, a full device and damaged
// databases; the outcome is read back with libgpod.
#include <dirent.h>
#include <gpod/itdb.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "outside/trackvault/database_check.h"
#include "outside/trackvault/device_space.h"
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

std::u16string U16(const std::string& text) { return platform::Utf8ToUtf16(text); }

// Replaces the whole file by default; AddSysInfo passes std::ios::app to extend one instead. The
// stream closes on return, so a read or a device load right after it sees the content.
void Put(const std::string& path, const std::string& content, std::ios::openmode mode = std::ios::trunc) {
  std::ofstream out(path, std::ios::binary | mode);
  out << content;
}

IPodContainer* Music(IPodDevice* device) { return device->GetContainer(kIPodKindMusic, true); }

// Compares the name of one list entry after another, then turns the matching entry's id into a
// container. The first match wins and nullptr means no such name; the tests use the result
// unchecked, so the playlist must exist on the iPod they load.
IPodContainer* PlaylistNamed(IPodDevice* device, const std::string& name) {
  for (std::uint32_t i = 0; i < device->GetPlaylistCount(); ++i) {
    IPodListEntry* entry = device->GetPlaylist(i);
    if (entry != nullptr && Text(entry, &IPodListEntry::GetName) == name)
      return device->GetContainer(entry->GetId(), false);
  }
  return nullptr;
}

// Goes from position to key to track, because the track calls take keys and not positions. Returns
// the first match, or 0 when no track has the title.
std::uint32_t KeyOfTitle(IPodContainer* list, const std::string& title) {
  for (std::uint32_t i = 0; i < list->GetTrackCount(); ++i) {
    std::uint32_t key = list->GetTrackKey(i);
    if (Text(list->GetTrack(key), &IPodTrack::GetTitle) == title) return key;
  }
  return 0;
}

// A device's content as libgpod reads it: titles, and each playlist's members, all sorted.
struct Content {
  // Stays false when libgpod cannot read the database; the other fields are then empty and mean
  // nothing.
  bool parsed = false;
  // A multiset, so that a song added twice does not compare equal to one added once.
  std::multiset<std::string> titles;
  std::map<std::string, std::multiset<std::string>> playlists;
  std::size_t missingFiles = 0;  // files the database names that are not there
  // missingFiles is left out: contents that differ only there count as equal, so a test that cares
  // about the files checks that number on its own.
  bool operator==(const Content& other) const {
    return parsed == other.parsed && titles == other.titles && playlists == other.playlists;
  }
};

// Parses with libgpod directly and not through VaultDevice, so what a test compares does not
// depend on the code it tests. A failed parse returns early with parsed still false.
Content ReadContent(const std::string& root) {
  Content content;
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  if (db == nullptr) return content;
  content.parsed = true;
  for (GList* item = db->tracks; item; item = item->next) {
    auto* track = static_cast<Itdb_Track*>(item->data);
    content.titles.insert(track->title ? track->title : "");
    // Gives a newly allocated path, or null when the track's file is not on the device, which is
    // what gets counted. g_free accepts null, so both outcomes share the one call.
    gchar* file = itdb_filename_on_ipod(track);
    if (file == nullptr) ++content.missingFiles;
    g_free(file);
  }
  for (GList* item = db->playlists; item; item = item->next) {
    auto* playlist = static_cast<Itdb_Playlist*>(item->data);
    // The master playlist lists the whole library, which titles already holds.
    if (itdb_playlist_is_mpl(playlist)) continue;
    // The lookup creates the entry even when the playlist has no members, so an empty playlist
    // still counts in a comparison. Playlists of the same name are merged into one entry.
    auto& members = content.playlists[playlist->name ? playlist->name : ""];
    for (GList* member = playlist->members; member; member = member->next)
      members.insert(
          static_cast<Itdb_Track*>(member->data)->title ? static_cast<Itdb_Track*>(member->data)->title : "");
  }
  // Frees the tracks and playlists along with the database; the titles and names were copied into
  // strings before this.
  itdb_free(db);
  return content;
}

// Text for failure messages. The iPod from SetUp reads "tracks: Old1 Old2; Old list: Old1 Old2";
// for content that was not parsed only "does not parse" comes out, as its sets are empty.
std::string Describe(const Content& content) {
  std::string text = content.parsed ? "tracks:" : "does not parse";
  for (const std::string& title : content.titles) text += " " + title;
  for (const auto& [name, members] : content.playlists) {
    text += "; " + name + ":";
    for (const std::string& title : members) text += " " + title;
  }
  return text;
}

const std::string kDatabase = "iPod_Control/iTunes/iTunesDB";
const std::string kJournal = "iPod_Control/iTunes/TrackVault.journal";

// libgpod's temporary databases ("iTunesDB.XXXXXX"), the journal and the database kept from
// before a commit, left on the device.
std::vector<std::string> Leftovers(const std::string& root) {
  std::vector<std::string> found;
  // Nine characters of "iTunesDB." and six of suffix make the 15 tested for. The test goes by
  // shape alone, so a foreign "iTunesDB.backup", also 15 long, is reported too, and the test that
  // plants one expects it in the list.
  for (const std::string& name : Listing(root + "iPod_Control/iTunes"))
    if ((name.rfind("iTunesDB.", 0) == 0 && name.size() == 15) || name == "TrackVault.journal" ||
        name == "TrackVault.previous")
      found.push_back(name);
  return found;
}

// The files in the music folders that the database does not name.
std::vector<std::string> Unnamed(const std::string& root) {
  std::set<std::string> named = IPodFixture::DatabaseFiles(root);
  std::vector<std::string> unnamed;
  // Both listings give full paths that begin with root, so they compare as plain strings, and a
  // test can expect a path it built itself.
  for (const std::string& file : IPodFixture::MusicFiles(root))
    if (named.count(file) == 0) unnamed.push_back(file);
  return unnamed;
}

// An iPod with two songs in a playlist and a "Play Counts" file, as the device leaves one.
class BatchSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The starting content is written by libgpod and not by VaultDevice, so the state that the
    // tests compare against does not rest on the code they test.
    root = fixture.MakeIPod("pod");
    fixture.AddTracksWithLibgpod(
        root, {fixture.MakeAudio("Old1.mp3", "x"), fixture.MakeAudio("Old2.mp3", "y")}, "Old list");
    // An empty file is enough: libgpod renames it after it has put a new database in place, which
    // gives the tests a call known to fall after the swap.
    Put(root + "iPod_Control/iTunes/Play Counts", "");
    newOne = fixture.MakeAudio("n1.mp3", "New One");
    newTwo = fixture.MakeAudio("n2.mp3", "New Two");
  }
  void TearDown() override {
    // The shim and the free-space probe are shared by the whole process. An ASSERT that fails
    // leaves its test at once, perhaps with the shim still armed, so both are reset here and not
    // only in the tests.
    fsshim::Disarm();
    trackvault::SetFreeSpaceProbe({});
  }

  // A copy of the iPod, made afresh for one case.
  std::string FreshCopy(const std::string& name) {
    std::string copy = fixture.folder() + name + "/";
    // If the folder were still there, cp would put the iPod inside it as a subfolder, and the case
    // would run on the content of the one before.
    platform::RemoveTree(copy);
    if (!testsupport::Run({"cp", "-a", root, copy})) throw std::runtime_error("cp failed");
    return copy;
  }

  IPodFixture fixture;
  // root ends in a slash, as paths on the device are made by plain joining. The two songs lie
  // outside the device, and their titles once added are "New One" and "New Two".
  std::string root, newOne, newTwo;
};

// ---- a failure after the swap ----

TEST_F(BatchSafetyTest, AFailedStepAfterTheSwapStillCommitsAndKeepsTheSongs) {
  VaultDevice device(root, "");
  ASSERT_TRUE(device.BeginUpdate());
  // Done before the shim is armed, so that the fault can only meet calls of the commit.
  ASSERT_EQ(Music(&device)->AddFile(U16(newOne).c_str()), kIPodOk);
  // libgpod renames "Play Counts" once the new database is in place; that rename fails.
  fsshim::Arm(root, fsshim::Mode::kFailMatching, 0, "rename " + root + "iPod_Control/iTunes/Play Counts");
  const bool committed = device.CommitUpdate();
  fsshim::Disarm();
  // Rolls back as a caller would. Were the commit to report failure after the swap, this would
  // take away a copied song that the database on the device already names, and the checks below
  // would show it.
  if (!committed) device.RollbackUpdate();
  EXPECT_TRUE(committed) << "the new database is on the device: the batch is committed";
  Content content = ReadContent(root);
  EXPECT_EQ(content.titles, std::multiset<std::string>({"Old1", "Old2", "New One"}));
  EXPECT_EQ(content.missingFiles, 0u) << "no song the database names was deleted";
  EXPECT_TRUE(Unnamed(root).empty());
  EXPECT_TRUE(Leftovers(root).empty());
}

// ---- the journal ----

TEST_F(BatchSafetyTest, ALoadSettlesABatchCutShortAndTouchesNothingElse) {
  // Each case stops the device (as a kill would) at a point of a batch that adds two songs and
  // removes one, then loads it again.
  struct Case {
    const char* name;
    std::string stopAt;  // the first call whose trace holds this, "" for right after the first add
    // What libgpod must read after the next load. The swap decides: stopped at that rename, the
    // old pair remains; stopped later, Old1 is gone and both new songs are there.
    std::multiset<std::string> titles;
    // Whether "Play Counts" must be gone from its place after the next load, whoever renamed it.
    bool playCountsRenamed;
  };
  const Case cases[] = {
      {"after the first copy", "", {"Old1", "Old2"}, false},
      {"before the swap", "rename <pod>iPod_Control/iTunes/iTunesDB.", {"Old1", "Old2"}, false},
      {"right after the swap",
       "rename <pod>iPod_Control/iTunes/Play Counts",
       {"Old2", "New One", "New Two"},
       true},
      {"before the removed song goes", "unlink <removed>", {"Old2", "New One", "New Two"}, true},
  };
  for (const Case& c : cases) {
    const std::string pod = FreshCopy("case");
    // What another program left: an unnamed song and a file that looks like a database copy.
    const std::string stray = pod + "iPod_Control/Music/F00/STRAY.mp3";
    // "backup" has six letters, like the suffix of libgpod's own temporary files, so a load that
    // cleaned up by the look of a name would delete it.
    const std::string other = pod + "iPod_Control/iTunes/iTunesDB.backup";
    Put(stray, "not ours");
    Put(other, "not ours either");
    {
      // The block ends this device before the next load, which then has only what is on the disk
      // to work from.
      VaultDevice device(pod, "");
      IPodContainer* music = Music(&device);
      const std::uint32_t old1 = KeyOfTitle(music, "Old1");
      std::string removed;
      // The song's path on the device is not its source path, so it is looked up in the database.
      // This relies on the first track being Old1, the first one that SetUp passes in.
      Itdb_iTunesDB* db = itdb_parse(pod.c_str(), nullptr);
      gchar* file = itdb_filename_on_ipod(static_cast<Itdb_Track*>(db->tracks->data));
      removed = file;
      g_free(file);
      itdb_free(db);
      std::string pattern = c.stopAt;
      // The table is written before the paths are known, so its placeholders are filled in here; 5
      // is the length of "<pod>".
      if (pattern.find("<pod>") != std::string::npos) pattern.replace(pattern.find("<pod>"), 5, pod);
      if (pattern == "unlink <removed>") pattern = "unlink " + removed;
      ASSERT_TRUE(device.BeginUpdate()) << c.name;
      // Without a pattern the shim only counts and the stop comes by hand after the first add;
      // otherwise the device freezes at the first call that matches.
      fsshim::Arm(pod, pattern.empty() ? fsshim::Mode::kCount : fsshim::Mode::kFrozenFromMatching, 0,
                  pattern);
      // Must succeed in every case: the patterns name calls of the commit, which comes later.
      ASSERT_EQ(music->AddFile(U16(newOne).c_str()), kIPodOk) << c.name;
      if (pattern.empty()) fsshim::FreezeNow();
      // The results are ignored, because in the first case the device is already frozen and these
      // calls may fail.
      PlaylistNamed(&device, "Old list")->AddFile(U16(newTwo).c_str());
      music->RemoveTrack(old1);
      // On a frozen device neither the commit's remaining steps nor a rollback's deletions take
      // effect, so the clean state checked below has to come from the next load.
      if (!device.CommitUpdate()) device.RollbackUpdate();
      fsshim::Disarm();
    }
    // Constructing the device is the load that settles the journal, so it has to come before the
    // content is read back.
    VaultDevice again(pod, "");
    Content content = ReadContent(pod);
    EXPECT_EQ(content.titles, c.titles) << c.name << ": " << Describe(content);
    EXPECT_EQ(content.missingFiles, 0u) << c.name;
    EXPECT_EQ(Unnamed(pod), std::vector<std::string>({stray}))
        << c.name << ": only the stranger's file is unnamed";
    EXPECT_EQ(ReadFile(stray), "not ours") << c.name;
    EXPECT_EQ(ReadFile(other), "not ours either") << c.name;
    EXPECT_EQ(Leftovers(pod), std::vector<std::string>({"iTunesDB.backup"}))
        << c.name << ": the stranger's only";
    // In the case "right after the swap" the device stops at this very rename, so there it is the
    // load that has to finish it.
    EXPECT_EQ(Exists(pod + "iPod_Control/iTunes/Play Counts"), !c.playCountsRenamed) << c.name;
    EXPECT_TRUE(again.GetInfo()->IsSupported()) << c.name;
  }
}

// The journal is read from the device, so its paths may say anything. The load must leave files
// outside the music folders alone and still remove the journal itself.
TEST_F(BatchSafetyTest, AJournalNamingFilesOutsideTheMusicFoldersIsNotFollowed) {
  const std::string outside = fixture.folder() + "outside.mp3";
  Put(outside, "keep");
  const std::string settings = root + "iPod_Control/Device/SysInfo";
  const std::string sysinfo = ReadFile(settings);
  // One path climbs out of the device with "..", one is absolute, one is on the device but not in
  // a music folder, and the last line has no newline, like a write cut short.
  Put(root + kJournal, "TrackVault batch 1\nC ../../outside.mp3\nC /" + outside +
                           "\nD iPod_Control/Device/SysInfo\n" + "C iPod_Control/Music/F00/torn");
  VaultDevice device(root, "");
  EXPECT_EQ(ReadFile(outside), "keep");
  EXPECT_EQ(ReadFile(settings), sysinfo);
  EXPECT_FALSE(Exists(root + kJournal)) << "settled";
  EXPECT_EQ(ReadContent(root).titles, std::multiset<std::string>({"Old1", "Old2"}));
}

// ---- flushing ----

TEST_F(BatchSafetyTest, CopiedSongsAreFlushedBeforeTheNewDatabaseIsSwappedIn) {
  VaultDevice device(root, "");
  // No batch is open, so the single add below also writes the database, and one trace holds the
  // copy, the flush and the swap in their order.
  fsshim::Arm(root, fsshim::Mode::kCount, 0);
  ASSERT_EQ(Music(&device)->AddFile(U16(newOne).c_str()), kIPodOk);
  std::vector<std::string> trace = fsshim::Trace();
  fsshim::Disarm();
  const std::string music = root + "iPod_Control/Music/";
  const std::string swap = "rename " + root + "iPod_Control/iTunes/iTunesDB.";
  // The song's descriptor while it is open, kept as text: a line ending in "=7" gives "7", which
  // is then compared with "write 7" and "fsync 7". The last '=' is taken, so one in the path does
  // no harm.
  std::string songFd;
  // written outlives the close, because a syncfs after it still covers the song's data, while an
  // fsync counts only as long as the descriptor is open.
  bool written = false, flushed = false, swapped = false;
  for (const std::string& line : trace) {
    if (line.rfind("open " + music, 0) == 0 || line.rfind("fopen " + music, 0) == 0)
      songFd = line.substr(line.rfind('=') + 1);
    if (!songFd.empty() && line == "write " + songFd) written = true;
    if (!songFd.empty() && line == "close " + songFd) songFd.clear();  // its number may be used again
    // Its own flush, or one of the whole file system once it has been written.
    if (!swapped &&
        ((!songFd.empty() && line == "fsync " + songFd) || (written && line.rfind("syncfs ", 0) == 0)))
      flushed = true;
    // Set after the flush test and never cleared, so a flush that comes later than the swap does
    // not count.
    if (line.rfind(swap, 0) == 0) swapped = true;
  }
  EXPECT_TRUE(swapped);
  EXPECT_TRUE(flushed) << "the song reached the device before the database naming it";
}

// ---- free space ----

TEST_F(BatchSafetyTest, AnAddLeavesRoomForTwoMoreCopiesOfTheDatabase) {
  struct stat song, database;
  ASSERT_EQ(stat(newOne.c_str(), &song), 0);
  ASSERT_EQ(stat((root + kDatabase).c_str(), &database), 0);
  // The margin, 1,048,576 bytes, that must stay free beyond the song and the two databases.
  const std::uint64_t spare = 1024 * 1024;
  struct Case {
    const char* name;
    std::uint64_t freeBytes;
    std::uint8_t expected;
  };
  // The old database is kept (copied where there are no links) while the new one is written.
  const std::uint64_t need = static_cast<std::uint64_t>(song.st_size) + 2 * database.st_size + spare;
  // With a song of 10,000 bytes and a database of 4,000, need is 10,000 + 8,000 + 1,048,576 =
  // 1,066,576. Exactly that much is enough, while 4,000 less is refused.
  const Case cases[] = {
      {"room for the song and one copy of the database", need - database.st_size, kIPodNoSpace},
      {"room for the song and two copies", need, kIPodOk},
  };
  for (const Case& c : cases) {
    std::uint64_t freeBytes = c.freeBytes;
    // The number is captured by value, since the probe stays set after this round of the loop and
    // its local variable have ended.
    trackvault::SetFreeSpaceProbe([freeBytes](const std::string&) { return std::optional(freeBytes); });
    VaultDevice device(FreshCopy("space"), "");
    EXPECT_EQ(Music(&device)->AddFile(U16(newOne).c_str()), c.expected) << c.name;
  }
}

// ---- backups ----

std::string AddSysInfo(const std::string& root, const std::string& line) {
  // Appends, so the lines already in the file stay. The root is returned so that the call can wrap
  // MakeIPod.
  Put(root + "iPod_Control/Device/SysInfo", line + "\n", std::ios::app);
  return root;
}

// The first part checks the backup's name for iPods with a serial number, with only a FireWire id
// and with neither; the second part checks how many older backups are kept.
TEST_F(BatchSafetyTest, AutoBackupsAreNamedPerDeviceAndKeepGenerations) {
  const std::string work = fixture.folder() + "app/";
  mkdir(work.c_str(), 0755);
  struct Case {
    const char* name;
    std::string sysinfo;
    std::string backupPrefix;  // empty: any name, but one of its own
  };
  const Case cases[] = {
      {"serial", "pszSerialNumber: 8K123ABC", "8K123ABC.itunesdb"},
      {"FireWire id", "FirewireGuid: 0x000A2700138F1A2B", "guid-0x000A2700138F1A2B.itunesdb"},
      {"neither, first", "", ""},
      {"neither, second of the same name", "", ""},
  };
  std::set<std::string> seen;
  for (const Case& c : cases) {
    // seen grows by one name per case, so the folders are b0 to b3. The four iPods carry the same
    // name, so that name alone could not keep their backups apart.
    std::string pod = fixture.MakeIPod(std::string("b") + std::to_string(seen.size()), "Same Name");
    if (!c.sysinfo.empty()) AddSysInfo(pod, c.sysinfo);
    VaultDevice device(pod, "");
    device.SetWorkFolder(U16(work).c_str());
    const std::vector<std::string> before = Listing(work + "backup");
    // Read before the change, because the backup must hold the database as it was before the write
    // that caused it.
    const std::string original = ReadFile(pod + kDatabase);
    ASSERT_EQ(device.CreatePlaylist(u"P", nullptr, 0), kIPodOk) << c.name;
    std::vector<std::string> after = Listing(work + "backup");
    std::vector<std::string> added;
    // set_difference needs both listings sorted, and its result is sorted too: the backup comes
    // first and its longer name with ".origin" second, as the indexes below expect.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    // Each backup has its side file of origin.
    ASSERT_EQ(added.size(), 2u) << c.name;
    EXPECT_EQ(added[1], added[0] + ".origin") << c.name;
    added.pop_back();
    ASSERT_EQ(added.size(), 1u) << c.name << ": a backup of its own, overwriting none";
    if (!c.backupPrefix.empty()) {
      EXPECT_EQ(added[0], c.backupPrefix) << c.name;
    }
    // Compared with == inside EXPECT_TRUE, so a failure does not print two binary databases.
    EXPECT_TRUE(ReadFile(work + "backup/" + added[0]) == original) << c.name;
    seen.insert(added[0]);
  }
  EXPECT_EQ(seen.size(), 4u);

  // Generations: the newest under the name, older ones numbered, the oldest dropped.
  std::string pod = AddSysInfo(fixture.MakeIPod("gen"), "pszSerialNumber: GEN1");
  VaultDevice device(pod, "");
  device.SetWorkFolder(U16(work).c_str());
  std::vector<std::string> databases;
  for (int i = 0; i < 7; ++i) {
    // databases[i] is the state before change i, which is what that change backs up. After seven
    // changes GEN1.itunesdb holds databases[6], and ".1" to ".4" hold databases[5] down to
    // databases[2]; the two oldest are dropped.
    databases.push_back(ReadFile(pod + kDatabase));
    ASSERT_EQ(device.CreatePlaylist(U16("G" + std::to_string(i)).c_str(), nullptr, 0), kIPodOk);
  }
  const std::string newest = work + "backup/GEN1.itunesdb";
  EXPECT_TRUE(ReadFile(newest) == databases[6]);
  for (int n = 1; n <= 4; ++n)
    EXPECT_TRUE(ReadFile(newest + "." + std::to_string(n)) == databases[6 - n]) << n;
  EXPECT_FALSE(Exists(newest + ".5"));
}

// ---- damaged databases ----

TEST_F(BatchSafetyTest, ADatabaseReadOnlyInPartKeepsTheDeviceReadOnly) {
  std::vector<std::string> files;
  for (int i = 0; i < 20; ++i) files.push_back(fixture.MakeAudio("d" + std::to_string(i) + ".mp3", "D"));
  const std::string pod = fixture.MakeIPod("damaged");
  fixture.AddTracksWithLibgpod(pod, files, "All");
  const std::string good = ReadFile(pod + kDatabase);
  // Rounds down, so a tail shorter than a sector is never blanked: of 10,300 bytes, 20 sectors are
  // tried and the last 60 bytes stay.
  const std::size_t sectors = good.size() / 512;
  int partial = 0, refused = 0;
  for (std::size_t sector = 0; sector < sectors; ++sector) {
    // Starts from the good bytes each time, so just one sector is damaged and the damage does not
    // add up.
    std::string damaged = good;
    std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(sector * 512),
              damaged.begin() + static_cast<std::ptrdiff_t>(sector * 512 + 512), '\0');
    Put(pod + kDatabase, damaged);
    Content content = ReadContent(pod);
    // This test is about databases that libgpod accepts while losing part of them; one that it
    // rejects outright is passed over.
    if (!content.parsed) continue;
    const bool whole = content.titles.size() == 20 && content.playlists.size() == 1 &&
                       content.playlists.begin()->second.size() == 20;
    VaultDevice device(pod, "");
    // The loss does not show in the counts of tracks and members, so the device need not refuse
    // it; it has still been loaded once.
    if (whole) continue;
    ++partial;
    EXPECT_FALSE(device.GetInfo()->IsSupported()) << "sector " << sector << ": " << Describe(content);
    EXPECT_EQ(device.CreatePlaylist(u"New", nullptr, 0), kIPodRefused) << "sector " << sector;
    EXPECT_TRUE(ReadFile(pod + kDatabase) == damaged) << "sector " << sector << ": the database is untouched";
    ++refused;
  }
  // Without one partial read the loop would have checked nothing and the test would pass empty.
  EXPECT_GT(partial, 0) << "some damage is read in part";
  EXPECT_EQ(refused, partial);
}

// Follows one failed commit to its end: the write is read back and rejected, the old database
// returns, the rollback removes the copied song, changes are refused, and a restore from the
// backup allows them again.
TEST_F(BatchSafetyTest, AWrittenDatabaseThatDoesNotReadBackAsMeantStopsChanges) {
  const std::string work = fixture.folder() + "app/";
  mkdir(work.c_str(), 0755);
  platform::TempFolder logFolder("tvlog");
  platform::SetProductLogFolder(logFolder.path());
  VaultDevice device(root, "");
  device.SetWorkFolder(U16(work).c_str());
  const std::string before = ReadFile(root + kDatabase);
  const Content old = ReadContent(root);
  ASSERT_TRUE(device.BeginUpdate());
  ASSERT_EQ(Music(&device)->AddFile(U16(newOne).c_str()), kIPodOk);
  // The device keeps something other than what was written to the new database.
  fsshim::Arm(root, fsshim::Mode::kGarbleMatching, 0, root + "iPod_Control/iTunes/iTunesDB.");
  const bool committed = device.CommitUpdate();
  fsshim::Disarm();
  EXPECT_FALSE(committed) << "a write that does not read back is no success";
  EXPECT_TRUE(ReadFile(root + kDatabase) == before) << "the database from before is back in place";
  device.RollbackUpdate();
  // Read before the log folder is reset, since the path of the log file depends on it.
  const std::string log = ReadFile(platform::ProductLogFile());
  platform::SetProductLogFolder("");
  EXPECT_NE(log.find("does not read back as meant ("), std::string::npos) << log;
  EXPECT_NE(log.find("the one from before is back in place"), std::string::npos) << log;
  EXPECT_EQ(ReadContent(root), old) << Describe(ReadContent(root));
  EXPECT_TRUE(Unnamed(root).empty()) << "the batch's copied song is gone";
  // The message is evaluated only when the check fails, so [0] is not read from an empty list.
  EXPECT_TRUE(Leftovers(root).empty()) << Leftovers(root)[0];
  EXPECT_FALSE(device.GetInfo()->IsSupported()) << "no further change is written over it";
  EXPECT_EQ(device.CreatePlaylist(u"More", nullptr, 0), kIPodRefused);
  // The backup sorts before its ".origin" side file, so it is the first entry.
  const std::string backup = work + "backup/" + Listing(work + "backup")[0];
  EXPECT_TRUE(ReadFile(backup) == before) << "the last good copy is kept";
  // Restoring it settles the batch against the restored database and allows changes again.
  ASSERT_TRUE(device.RestoreDatabase(U16(backup).c_str()));
  EXPECT_TRUE(device.GetInfo()->IsSupported());
  EXPECT_EQ(ReadContent(root).titles, std::multiset<std::string>({"Old1", "Old2"}));
  EXPECT_TRUE(Unnamed(root).empty());
  EXPECT_TRUE(Leftovers(root).empty());
}

// libgpod itself writes this database (kept from a fuzz run) so that it no longer reads back:
// its main playlist's header counts 4 of its 12 records, and the read stops there, with 1 of 3
// playlists. The change is refused and the device keeps the database it had, whether the old
// file was kept by a link or, as on FAT, by a copy.
TEST_F(BatchSafetyTest, ADatabaseThatLibgpodWritesWrongIsPutBack) {
  const std::string input =
      ReadFile(SUITE_SOURCE_DIR "/fuzz/seeds/ipod_load_fuzz/main_playlist_miscounted_on_write.itdb");
  ASSERT_FALSE(input.empty());
  struct Case {
    const char* name;
    bool noLinks;
  };
  // A failing link call stands in for a file system without links and forces the copy.
  const Case cases[] = {{"kept by a link", false}, {"kept by a copy", true}};
  for (const Case& c : cases) {
    const std::string pod = FreshCopy("miscounted");
    Put(pod + kDatabase, input);
    const Content old = ReadContent(pod);
    ASSERT_TRUE(old.parsed);
    VaultDevice device(pod, "");
    // Makes sure that the refusal below comes from the check of the written database and not from
    // the load.
    ASSERT_TRUE(device.GetInfo()->IsSupported()) << c.name << ": the database itself reads whole";
    if (c.noLinks)
      fsshim::Arm(pod, fsshim::Mode::kFailMatching, 0,
                  "link " + pod + "iPod_Control/iTunes/TrackVault.previous");
    EXPECT_NE(device.CreatePlaylist(u"New", nullptr, 0), kIPodOk) << c.name;
    fsshim::Disarm();
    EXPECT_TRUE(ReadFile(pod + kDatabase) == input) << c.name;
    EXPECT_EQ(ReadContent(pod), old) << c.name << ": " << Describe(ReadContent(pod));
    EXPECT_TRUE(Leftovers(pod).empty()) << c.name << ": " << Leftovers(pod)[0];
    EXPECT_FALSE(device.GetInfo()->IsSupported()) << c.name;
  }
}

// ---- the product's log ----

TEST_F(BatchSafetyTest, LibraryErrorsAreKeptInTheProductLog) {
  platform::TempFolder logFolder("tvlog");
  platform::SetProductLogFolder(logFolder.path());
  VaultDevice device(root, "");
  const std::string corrupt = fixture.folder() + "corrupt.db";
  Put(corrupt, "mhbd but nothing more");
  EXPECT_FALSE(device.RestoreDatabase(U16(corrupt).c_str()));
  const std::string log = ReadFile(platform::ProductLogFile());
  platform::SetProductLogFolder("");
  const std::string entry = "reading the database to restore from " + corrupt + ": ";
  const std::size_t at = log.find(entry);
  ASSERT_NE(at, std::string::npos) << log;
  const std::size_t end = log.find('\n', at);
  // More than 5 characters must follow the prefix on the same line, so an entry with an empty
  // reason does not pass.
  EXPECT_GT(end, at + entry.size() + 5) << "with libgpod's own reason: " << log.substr(at);
}

// ---- the sweep ----

// One batch as the transfer worker runs it: adds, a removal, playlist edits, the commit, and
// the rollback after a fatal result or a failed commit. The content it means is worked out
// from the results it got.
struct BatchRun {
  bool committed = false;
  // Stays unparsed when the batch could not begin; it then equals no readable content, and the
  // sweep accepts only the old one.
  Content meant;
};

// With no fault, Old list goes from Old1, Old2 to Old2, New Two and becomes Renamed, Made holds
// Old2, and the library is Old2, New One, New Two.
BatchRun RunBatch(IPodDevice& device, const Content& old, const std::string& newOne,
                  const std::string& newTwo) {
  BatchRun run;
  Content meant = old;
  bool fatal = false;
  // Only a success changes the expected content. A rollback result ends the batch, as the steps
  // below test fatal first; other failures leave out just that one change and the batch goes on.
  auto step = [&](std::uint8_t result, const std::function<void()>& apply) {
    if (result == kIPodRollback) fatal = true;
    if (result == kIPodOk) apply();
  };
  if (!device.BeginUpdate()) return run;
  IPodContainer* music = Music(&device);
  IPodContainer* oldList = PlaylistNamed(&device, "Old list");
  const std::uint32_t old1 = KeyOfTitle(music, "Old1"), old2 = KeyOfTitle(music, "Old2");
  step(music->AddFile(U16(newOne).c_str()), [&] { meant.titles.insert("New One"); });
  if (!fatal)
    step(oldList->AddFile(U16(newTwo).c_str()), [&] {
      // A song added to a playlist joins the library as well, so both sets grow.
      meant.titles.insert("New Two");
      meant.playlists["Old list"].insert("New Two");
    });
  if (!fatal)
    step(music->RemoveTrack(old1), [&] {
      // Erasing through find takes out a single entry, where erasing by value would drop every
      // song of that title. The lists below are erased by value, as a removed song leaves them
      // wholly.
      meant.titles.erase(meant.titles.find("Old1"));
      for (auto& [name, members] : meant.playlists) members.erase("Old1");
    });
  // Stays null when the playlist was not created, and the step that fills it is then skipped.
  IPodListEntry* made = nullptr;
  if (!fatal) step(device.CreatePlaylist(u"Made", &made, 0), [&] { meant.playlists["Made"]; });
  if (!fatal && made != nullptr)
    step(device.AddTrackToPlaylist(old2, device.GetContainer(made->GetId(), false), 0),
         [&] { meant.playlists["Made"].insert("Old2"); });
  if (!fatal)
    step(device.RenamePlaylist(oldList, u"Renamed", 0), [&] {
      // Copied before the erase, which destroys the original set.
      auto members = meant.playlists["Old list"];
      meant.playlists.erase("Old list");
      meant.playlists["Renamed"] = members;
    });
  run.committed = !fatal && device.CommitUpdate();
  if (!run.committed) device.RollbackUpdate();
  // Set even when the commit failed or was never reached: a stop after the swap can leave the new
  // content on the device with no success reported.
  run.meant = meant;
  return run;
}

// A first run without faults counts the batch's calls. Then each kind of fault is placed at each
// call in turn, on a fresh copy, and after another load the device must hold either the old or the
// new content, with nothing left over.
TEST_F(BatchSafetyTest, FaultSweepOverABatch) {
  const Content old = ReadContent(root);
  ASSERT_TRUE(old.parsed);
  long calls = 0;
  {
    const std::string pod = FreshCopy("sweep");
    VaultDevice device(pod, "");
    fsshim::Arm(pod, fsshim::Mode::kCount, 0);
    BatchRun run = RunBatch(device, old, newOne, newTwo);
    calls = fsshim::Calls();
    fsshim::Disarm();
    ASSERT_TRUE(run.committed);
    // Checks the expected content that RunBatch works out against a real run before the sweep
    // relies on it.
    ASSERT_EQ(ReadContent(pod), run.meant) << Describe(ReadContent(pod));
  }
  ASSERT_GT(calls, 10);
  struct Mode {
    const char* name;
    fsshim::Mode mode;
  };
  const Mode modes[] = {{"the call fails once", fsshim::Mode::kFailOnce},
                        {"the device is full from the call on", fsshim::Mode::kFullFromK},
                        {"killed at the call", fsshim::Mode::kFrozenFromK}};
  int cases = 0, held = 0;
  for (const Mode& mode : modes) {
    // Calls count from 1. The extra round puts the fault past the last call of the counting run:
    // 100 calls give 101 rounds per kind and 303 cases.
    for (long k = 1; k <= calls + 1; ++k) {
      ++cases;
      const std::string pod = FreshCopy("sweep");
      BatchRun run;
      std::vector<std::string> trace;
      {
        VaultDevice device(pod, "");
        // Armed after the load, as in the counting run, so that k counts the same calls.
        fsshim::Arm(pod, mode.mode, k);
        run = RunBatch(device, old, newOne, newTwo);
        trace = fsshim::Trace();
        fsshim::Disarm();
      }
      // The next load, which settles what the journal lists.
      VaultDevice again(pod, "");
      const Content content = ReadContent(pod);
      // The first broken rule is the one reported. New content without a reported commit is
      // accepted, since a kill can fall between the swap and the return; a reported commit without
      // the new content is not.
      std::string failure;
      if (!content.parsed)
        failure = "the database does not parse";
      else if (!(content == old) && !(content == run.meant))
        failure = "neither the old nor the new content";
      else if (run.committed && !(content == run.meant))
        failure = "reported committed without the new content";
      else if (content.missingFiles != 0)
        failure = "the database names missing files";
      else if (!Unnamed(pod).empty())
        failure = "files left that nothing names: " + Unnamed(pod)[0];
      else if (!Leftovers(pod).empty())
        failure = "left on the device: " + Leftovers(pod)[0];
      else if (!again.GetInfo()->IsSupported())
        failure = "the device is no longer writable";
      if (failure.empty()) {
        ++held;
      } else {
        // Call k is at trace[k - 1]; a k beyond the calls made in this run is shown as "none".
        ADD_FAILURE() << mode.name << ", call " << k << " ("
                      << (k <= static_cast<long>(trace.size()) ? trace[k - 1] : "none") << "): " << failure
                      << "; content " << Describe(content) << "; meant " << Describe(run.meant);
      }
    }
  }
  std::printf("iPod batch fault sweep: %d cases (%ld calls, 3 kinds of fault), %d held\n", cases, calls,
              held);
  EXPECT_EQ(held, cases);
}

}  // namespace
