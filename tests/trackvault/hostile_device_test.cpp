// iPods laid out to lead this program astray: folders and files that are links out of the
// device, FIFOs where the load reads, journals too large, odd or planted. Each case keeps a
// canary folder outside the device that must stay byte for byte as it was, whatever is done
// with the device (loading it, deleting a track, copying a song onto it, a new playlist, an
// export, a photo added, the next load); each has its outcome, and nothing of the device's is
// lost. Some layouts change while the program works, as another program may change them.
#include <fcntl.h>
#include <gpod/itdb.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "outside/trackvault/batch_journal.h"
#include "outside/trackvault/gpod_check.h"
#include "outside/trackvault/vault_device.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "plug/track_vault.h"
#include "tests/support/deadline.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/trackvault/fs_shim.h"
#include "tests/trackvault/ipod_fixture.h"

using trackvault::VaultDevice;

namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A call that has not answered by then waits on a FIFO.
constexpr std::chrono::seconds kDeadline{30};

std::u16string U16(const std::string& text) { return platform::Utf8ToUtf16(text); }

// Everything under `folder` as it is: each entry's kind, a link's target and a file's bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder, const std::string& skip = {}) {
  std::map<std::string, std::string> seen;
  std::function<void(const std::string&)> walk = [&](const std::string& at) {
    for (const std::string& name : testsupport::Listing(at)) {
      const std::string path = at + "/" + name;
      if (!skip.empty() && name == skip) continue;
      struct stat info {};
      if (lstat(path.c_str(), &info) != 0) continue;
      if (S_ISLNK(info.st_mode)) {
        char target[4096] = {};
        seen[path] = "link " + std::string(target, readlink(path.c_str(), target, sizeof target - 1));
      } else if (S_ISDIR(info.st_mode)) {
        seen[path] = "folder";
        walk(path);
      } else if (S_ISREG(info.st_mode)) {
        // A huge sparse file is named by its size alone.
        seen[path] =
            info.st_size > (64 << 20) ? "file of " + std::to_string(info.st_size) : "file " + ReadFile(path);
      } else {
        seen[path] = "other " + std::to_string(info.st_mode & S_IFMT);
      }
    }
  };
  walk(folder);
  return seen;
}

std::string Difference(const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& after) {
  for (const auto& [path, what] : before) {
    auto found = after.find(path);
    if (found == after.end()) return path + " is gone";
    if (found->second != what) return path + " changed";
  }
  for (const auto& [path, what] : after)
    if (before.count(path) == 0) return path + " appeared";
  return {};
}

IPodContainer* Music(IPodDevice* device) { return device->GetContainer(kIPodKindMusic, true); }

std::uint32_t KeyOfTitle(IPodContainer* list, const std::string& title) {
  for (std::uint32_t i = 0; list != nullptr && i < list->GetTrackCount(); ++i) {
    const std::uint32_t key = list->GetTrackKey(i);
    if (Text(list->GetTrack(key), &IPodTrack::GetTitle) == title) return key;
  }
  return 0;
}

bool HasCategory(IPodDevice* device, std::uint32_t kind) {
  for (std::uint32_t i = 0; i < device->GetCategoryCount(); ++i)
    if (device->GetCategory(i)->GetId() == kind) return true;
  return false;
}

std::string FirstSongFile(const std::string& root) {
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  if (db == nullptr || db->tracks == nullptr) return {};
  gchar* file = itdb_filename_on_ipod(static_cast<Itdb_Track*>(db->tracks->data));
  std::string path = file != nullptr ? file : "";
  g_free(file);
  itdb_free(db);
  return path.substr(root.size());
}

const std::string kITunes = "iPod_Control/iTunes/";
const std::string kJournal = kITunes + "TrackVault.journal";
// A song of a batch's shape, not named by the database, and a file of a temporary database's
// shape: what a journal of a batch cut short has a load remove.
const std::string kBatchSong = "iPod_Control/Music/F00/libgpod111111.mp3";
const std::string kTemporary = kITunes + "iTunesDB.abc123";
const std::string kPlantedJournal = "TrackVault batch 1\nB\nC " + kBatchSong + "\n";
const std::string kThumbs = "Photos/Thumbs/";
const std::string kPhotoJournal = kITunes + "TrackVault.photos";
const std::string kKeptPhotos = kITunes + "TrackVault.photos.previous";
// A thumbnail file that a photo write cut short began: the load's undo removes it.
const std::string kBegunThumb = kThumbs + "F0_1.ithmb";

// A photo batch cut short before its track database was written: the batch journal without a
// stamp, and the photo journal with the photo database and the thumbnail files as they were
// (`cutBack` at half its size, as though the write had appended to it). A sound device's load
// undoes it.
void PlantPhotoBatch(const std::string& pod, const std::string& cutBack = {}) {
  std::uint64_t size = 0, hash = 0;
  if (!trackvault::StampOfFile(pod + "Photos/Photo Database", &size, &hash))
    ADD_FAILURE() << "no photo database";
  char line[64];
  std::snprintf(line, sizeof line, "D %" PRIu64 " %016" PRIx64 "\n", size, hash);
  std::string journal = "TrackVault photos 1\n" + std::string(line);
  for (const std::string& name : testsupport::Listing(pod + kThumbs)) {
    struct stat info {};
    stat((pod + kThumbs + name).c_str(), &info);
    journal += "T " + name + " " + std::to_string(name == cutBack ? info.st_size / 2 : info.st_size) + "\n";
  }
  WriteFile(pod + kJournal, kPlantedJournal);
  WriteFile(pod + kPhotoJournal, journal + "B\n");
  WriteFile(pod + kBegunThumb, "pictures of a write cut short");
}

class HostileDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    templatePod = fixture.MakeIPod("template");
    fixture.AddTracksWithLibgpod(
        templatePod, {fixture.MakeAudio("Old1.mp3", "Old1"), fixture.MakeAudio("Old2.mp3", "Old2")},
        "Old list");
    fixture.AddPhotosWithLibgpod(templatePod, {fixture.MakePicture("photo.png")});
    WriteFile(templatePod + kITunes + "Play Counts", "");
    WriteFile(templatePod + "iPod_Control/Device/SysInfoExtended", "<?xml version=\"1.0\"?><plist/>");
    newSong = fixture.MakeAudio("New.mp3", "New");
    newPicture = fixture.MakePicture("new.png");
  }
  void TearDown() override { fsshim::WithoutOpenat2(false); }

  IPodFixture fixture;
  std::string templatePod, newSong, newPicture;
};

// What a case does to the device before it is loaded.
struct Layout {
  std::string pod, outside;  // the device's folder and the canary folder, with trailing "/"
  std::string from;          // the device it was copied from
  std::vector<std::string> fifos;

  // Moves the device's `relative` folder or file out into the canary folder and leaves a link
  // to it in its place; where there is none, the link leads to a file made outside.
  void LinkOut(const std::string& relative) {
    const std::string moved = outside + "moved-" + std::to_string(++moves);
    if (!Exists(pod + relative)) WriteFile(pod + relative, "a file outside the device");
    if (std::rename((pod + relative).c_str(), moved.c_str()) != 0 ||
        symlink(moved.c_str(), (pod + relative).c_str()) != 0)
      ADD_FAILURE() << "cannot link " << relative;
  }
  void Fifo(const std::string& relative) {
    unlink((pod + relative).c_str());
    if (mkfifo((pod + relative).c_str(), 0644) != 0) ADD_FAILURE() << "cannot make a FIFO at " << relative;
    fifos.push_back(pod + relative);
  }
  int moves = 0;
};

// Another program's change in an instant while this one works: `make` runs once, just before
// this program's first call on the file `at` (below the device's root).
struct Swap {
  std::string at;
  std::function<void(Layout&)> make;
  bool atPhotoAdd = false;    // from the photo add on; else from the load on
  bool changesTaken = false;  // the changes of tracks and lists before the photo add are taken
  // What the device must still hold afterwards; empty when it does.
  std::function<std::string(const Layout&)> lost = {};
};

struct Case {
  const char* name;
  std::function<void(Layout&)> setUp;
  bool writable;             // the device takes changes
  const char* reason;        // part of the reason it shows; null for none
  bool lists;                // its track lists show
  bool photos;               // its photo list shows
  bool songOutside = false;  // the song exported lies behind a link: its export is refused
  // With a swap the load finds a sound device: `writable` and `reason` are the next load's, and
  // the photo add is refused.
  Swap swap = {};
};

void RunCases(const std::string& templatePod, const std::string& newSong, const std::string& newPicture,
              const std::string& folder, const std::vector<Case>& cases, const std::string& mode) {
  int index = 0;
  for (const Case& c : cases) {
    const std::string name = mode + c.name;
    Layout layout;
    layout.pod = folder + "pod" + std::to_string(index) + "/";
    layout.outside = folder + "outside" + std::to_string(index) + "/";
    layout.from = templatePod;
    const std::string exported = folder + "export" + std::to_string(index) + "/";
    ++index;
    ASSERT_TRUE(testsupport::Run({"cp", "-a", templatePod, layout.pod})) << name;
    mkdir(layout.outside.c_str(), 0755);
    mkdir(exported.c_str(), 0755);
    WriteFile(layout.outside + "canary.txt", "keep me");
    // What a load would settle, on the device or, through a link, outside it.
    WriteFile(layout.pod + kBatchSong, "a song of a batch cut short");
    WriteFile(layout.pod + kTemporary, "mhbd of a write cut short");
    c.setUp(layout);
    const auto outsideBefore = Snapshot(layout.outside);
    const auto podBefore = Snapshot(layout.pod, "TrackVault.lock");

    bool supported = false, lists = false, photos = false;
    std::string reason;
    std::uint8_t removed = 0xFF, added = 0xFF, playlist = 0xFF, export_ = 0xFF, photoAdded = 0xFF;
    const Swap& swap = c.swap;
    // The canary folder as the swap leaves it, what it adds outside included.
    auto outsideMeant = outsideBefore;
    bool swapped = false;
    auto armSwap = [&] {
      fsshim::BeforeFirstCallOn(layout.pod, layout.pod + swap.at, [&] {
        swap.make(layout);
        outsideMeant = Snapshot(layout.outside);
        swapped = true;
      });
    };
    if (swap.make && !swap.atPhotoAdd) armSwap();
    const bool answered = testsupport::AnswersInTime(
        [&] {
          VaultDevice device(layout.pod, "");
          supported = device.GetInfo()->IsSupported();
          reason = Text(device.GetInfo(), &IPodDeviceInfo::GetReadOnlyReason);
          IPodContainer* music = Music(&device);
          lists = music != nullptr && music->GetTrackCount() == 2;
          photos = HasCategory(&device, kIPodKindPhoto);
          export_ =
              music != nullptr ? music->ExportTrack(U16(exported).c_str(), KeyOfTitle(music, "Old1")) : 0xFE;
          if (music != nullptr) removed = music->RemoveTrack(KeyOfTitle(music, "Old1"));
          if (music != nullptr) added = music->AddFile(U16(newSong).c_str());
          playlist = device.CreatePlaylist(u"New list", nullptr, 0);
          if (swap.make && swap.atPhotoAdd) armSwap();
          IPodContainer* pictures = photos ? device.GetContainer(kIPodKindPhoto, true) : nullptr;
          photoAdded = pictures != nullptr ? pictures->AddFile(U16(newPicture).c_str()) : 0xFE;
        },
        kDeadline, layout.fifos);
    fsshim::Disarm();
    ASSERT_TRUE(answered) << name << ": the load or a change waits on a FIFO";
    // The next load, as when the program starts again.
    bool supportedAgain = false;
    std::string reasonAgain;
    ASSERT_TRUE(testsupport::AnswersInTime(
        [&] {
          VaultDevice again(layout.pod, "");
          supportedAgain = again.GetInfo()->IsSupported();
          reasonAgain = Text(again.GetInfo(), &IPodDeviceInfo::GetReadOnlyReason);
        },
        kDeadline, layout.fifos))
        << name << ": the next load waits on a FIFO";

    EXPECT_EQ(Difference(outsideMeant, Snapshot(layout.outside)), "") << name << ": outside the device";
    if (swap.make) {
      EXPECT_TRUE(swapped) << name << ": nothing touched " << swap.at;
    }
    EXPECT_EQ(supported, c.writable || swap.make) << name << " (" << reason << ")";
    EXPECT_EQ(supportedAgain, c.writable) << name << " (" << reasonAgain << ")";
    const std::string& shown = swap.make ? reasonAgain : reason;
    if (c.reason != nullptr)
      EXPECT_NE(shown.find(c.reason), std::string::npos) << name << ": " << shown;
    else
      EXPECT_EQ(shown, "") << name;
    EXPECT_EQ(lists, c.lists) << name;
    EXPECT_EQ(photos, c.photos) << name;
    if (swap.make) {
      EXPECT_NE(photoAdded, kIPodOk) << name;
      for (std::uint8_t change : {removed, added, playlist})
        EXPECT_EQ(change == kIPodOk, swap.changesTaken) << name;
      if (swap.changesTaken) {
        EXPECT_EQ(IPodFixture::DatabaseTitles(layout.pod).size(), 2u) << name << ": Old2 and New";
      }
      if (swap.lost) {
        EXPECT_EQ(swap.lost(layout), "") << name;
      }
    } else if (!c.writable) {
      EXPECT_EQ(Difference(podBefore, Snapshot(layout.pod, "TrackVault.lock")), "")
          << name << ": on the device";
      EXPECT_NE(removed, kIPodOk) << name;
      EXPECT_NE(added, kIPodOk) << name;
      EXPECT_NE(playlist, kIPodOk) << name;
      EXPECT_NE(photoAdded, kIPodOk) << name;
    } else {
      EXPECT_EQ(removed, kIPodOk) << name;
      EXPECT_EQ(added, kIPodOk) << name;
      EXPECT_EQ(playlist, kIPodOk) << name;
      if (c.photos) {
        EXPECT_EQ(photoAdded, kIPodOk) << name;
      }
      EXPECT_EQ(IPodFixture::DatabaseTitles(layout.pod).size(), 2u) << name << ": Old2 and New";
    }
    // An export reads the device's own song only, never one a link leads to.
    if (c.songOutside) {
      EXPECT_NE(export_, kIPodOk) << name;
      EXPECT_TRUE(testsupport::Listing(exported).empty()) << name;
    } else if (c.lists) {
      EXPECT_EQ(export_, kIPodOk) << name;
    }
  }
}

std::vector<Case> HostileCases(const std::string& templatePod) {
  const std::string song = FirstSongFile(templatePod);
  const std::string linked = "\" is a link.";
  const std::string odd = "is not a regular file";
  const std::string journal = "its transfer journal is not a regular file";
  auto link = [](const std::string& relative) { return [relative](Layout& l) { l.LinkOut(relative); }; };
  auto fifo = [](const std::string& relative) { return [relative](Layout& l) { l.Fifo(relative); }; };
  auto planted = [](const std::string& extra, std::function<void(Layout&)> then = {}) {
    return [extra, then](Layout& l) {
      WriteFile(l.pod + kJournal, kPlantedJournal + extra);
      if (then) then(l);
    };
  };
  static const std::string kLinked = linked, kOdd = odd, kJournalText = journal;
  auto plantPhotos = [](const std::string& cutBack) {
    return [cutBack](Layout& l) { PlantPhotoBatch(l.pod, cutBack); };
  };
  std::string firstThumb;
  for (const std::string& name : testsupport::Listing(templatePod + kThumbs))
    if (firstThumb.empty() || name < firstThumb) firstThumb = name;
  // The photo database and the thumbnail files of the device it was copied from, all there.
  auto photosKept = [](const Layout& l) {
    for (const std::string& name : testsupport::Listing(l.from + kThumbs))
      if (!Exists(l.pod + kThumbs + name) ||
          ReadFile(l.pod + kThumbs + name) != ReadFile(l.from + kThumbs + name))
        return kThumbs + name + " is lost";
    if (!Exists(l.pod + "Photos/Photo Database") ||
        ReadFile(l.pod + "Photos/Photo Database") != ReadFile(l.from + "Photos/Photo Database"))
      return std::string("the photo database is lost");
    return std::string();
  };
  return {
      // Links at each folder level; the journal a load would settle lies behind them.
      {"iPod_Control is a link", planted("", link("iPod_Control")), false, kLinked.c_str(), false, false},
      {"iTunes is a link", planted("", link("iPod_Control/iTunes")), false, kLinked.c_str(), false, false},
      {"Music is a link", planted("", link("iPod_Control/Music")), false, kLinked.c_str(), true, true, true},
      {"an F.. folder is a link",
       planted("",
               [song](Layout& l) {
                 // F00, with the batch's song, and the folder of the song exported.
                 l.LinkOut("iPod_Control/Music/F00");
                 const std::string folder = song.substr(0, song.rfind('/'));
                 if (folder != "iPod_Control/Music/F00") l.LinkOut(folder);
               }),
       false, kLinked.c_str(), true, true, true},
      {"Artwork is a link", planted("", link("iPod_Control/Artwork")), false, kLinked.c_str(), false, false},
      {"Photos is a link", planted("", link("Photos")), false, kLinked.c_str(), true, false},
      {"Thumbs is a link", planted("", link("Photos/Thumbs")), false, kLinked.c_str(), true, false},
      {"Device is a link", planted("", link("iPod_Control/Device")), false, kLinked.c_str(), false, false},
      // Links at each kind of file.
      {"the database is a link", planted("", link(kITunes + "iTunesDB")), false, kOdd.c_str(), false, false},
      {"SysInfo is a link", planted("", link("iPod_Control/Device/SysInfo")), false, kOdd.c_str(), false,
       false},
      {"the photo database is a link", planted("", link("Photos/Photo Database")), false, kOdd.c_str(), true,
       false},
      {"Play Counts is a link", planted("", link(kITunes + "Play Counts")), false, kOdd.c_str(), false,
       false},
      {"the kept database is a link", planted("", link(kITunes + "TrackVault.previous")), false, kOdd.c_str(),
       true, true},
      {"the journal is a link", link(kJournal), false, kJournalText.c_str(), true, true},
      // A song that is a link is no song of the device: the device takes changes, and neither
      // the removal of its track nor an export reaches what it leads to.
      {"a song is a link", link(song), true, nullptr, true, true, true},
      // FIFOs at each file the load reads.
      {"the database is a FIFO, next to a journal with a stamp",
       planted("O 1234 00000000000000ff\n", fifo(kITunes + "iTunesDB")), false, kOdd.c_str(), false, false},
      {"SysInfo is a FIFO", fifo("iPod_Control/Device/SysInfo"), false, kOdd.c_str(), false, false},
      {"SysInfoExtended is a FIFO", fifo("iPod_Control/Device/SysInfoExtended"), false, kOdd.c_str(), false,
       false},
      {"the photo database is a FIFO", fifo("Photos/Photo Database"), false, kOdd.c_str(), true, false},
      {"Play Counts is a FIFO", fifo(kITunes + "Play Counts"), false, kOdd.c_str(), false, false},
      {"the artwork database is a FIFO", fifo("iPod_Control/Artwork/ArtworkDB"), false, kOdd.c_str(), false,
       false},
      {"the journal is a FIFO", fifo(kJournal), false, kJournalText.c_str(), true, true},
      {"the lock is a FIFO", fifo(kITunes + "TrackVault.lock"), false, kOdd.c_str(), true, true},
      {"the kept database is a FIFO", fifo(kITunes + "TrackVault.previous"), false, kOdd.c_str(), true, true},
      // Journals that are no journal of ours.
      {"a journal of 2 GB",
       [](Layout& l) {
         WriteFile(l.pod + kJournal, kPlantedJournal);
         if (truncate((l.pod + kJournal).c_str(), 2ll << 30) != 0) ADD_FAILURE() << "cannot grow the journal";
       },
       false, "its transfer journal is too large to read", true, true},
      {"the journal is a folder", [](Layout& l) { mkdir((l.pod + kJournal).c_str(), 0755); }, false,
       kJournalText.c_str(), true, true},
      // A planted folder where the lock goes keeps every program off the device, and says so.
      {"the lock file is a folder",
       [](Layout& l) { mkdir((l.pod + kITunes + "TrackVault.lock").c_str(), 0755); }, false,
       "TrackVault.lock\" is not a regular file", true, true},
      // The photo batch's own files, changed after the load looked at the device: while the load
      // settles a photo batch cut short, or while a photo is added. Its changes are refused from
      // then on, and the next load shows the device read-only with the reason.
      {"Thumbs becomes a link while the load undoes a photo write",
       plantPhotos(""),
       false,
       kLinked.c_str(),
       true,
       true,
       false,
       {kPhotoJournal, link("Photos/Thumbs")}},
      {"an .ithmb file becomes a link while the load cuts it back",
       plantPhotos(firstThumb),
       false,
       kOdd.c_str(),
       true,
       true,
       false,
       {kBegunThumb, link(kThumbs + firstThumb)}},
      {"the photo journal becomes a FIFO while the load reads it",
       [plantPhotos](Layout& l) {
         plantPhotos("")(l);
         l.fifos.push_back(l.pod + kPhotoJournal);
       },
       false,
       kOdd.c_str(),
       true,
       true,
       false,
       {kPhotoJournal,
        [](Layout& l) {
          unlink((l.pod + kPhotoJournal).c_str());
          if (mkfifo((l.pod + kPhotoJournal).c_str(), 0644) != 0) ADD_FAILURE() << "cannot make the FIFO";
        }}},
      // Its lines, read through the link, would have the load remove the photos of the device.
      {"the photo journal becomes a link to a file outside while the load reads it",
       plantPhotos(""),
       false,
       kOdd.c_str(),
       true,
       true,
       false,
       {kPhotoJournal,
        [](Layout& l) {
          WriteFile(l.outside + "photo journal", "TrackVault photos 1\nB\n");
          unlink((l.pod + kPhotoJournal).c_str());
          if (symlink((l.outside + "photo journal").c_str(), (l.pod + kPhotoJournal).c_str()) != 0)
            ADD_FAILURE() << "cannot link the photo journal";
        },
        false, false, photosKept}},
      // Whatever stands at the place of the kept photo database is left, never written over.
      {"the kept photo database becomes a link while a photo is added",
       [](Layout&) {},
       false,
       kOdd.c_str(),
       true,
       true,
       false,
       {kJournal, link(kKeptPhotos), true, true,
        [](const Layout& l) {
          struct stat info {};
          return lstat((l.pod + kKeptPhotos).c_str(), &info) == 0 && S_ISLNK(info.st_mode)
                     ? std::string()
                     : std::string("the link at the kept photo database's place is gone");
        }}},
  };
}

TEST_F(HostileDeviceTest, NothingOutsideTheDeviceIsTouchedAndEachLayoutHasItsOutcome) {
  RunCases(templatePod, newSong, newPicture, fixture.folder(), HostileCases(templatePod), "");
}

// The same where the kernel has no openat2: each component is opened without following links.
TEST_F(HostileDeviceTest, WithoutOpenat2TheFolderWalkHoldsTheSame) {
  fsshim::WithoutOpenat2(true);
  RunCases(templatePod, newSong, newPicture, fixture.folder(), HostileCases(templatePod),
           "without openat2: ");
}

// A journal planted (or left by another program) acts only on the kinds of file a batch of
// ours makes: a user's files of other shapes stay, and a stamp that matches nothing touches no
// play counts.
TEST_F(HostileDeviceTest, PlantedJournalLinesTouchOnlyWhatABatchMakes) {
  const std::string pod = fixture.folder() + "planted/";
  ASSERT_TRUE(testsupport::Run({"cp", "-a", templatePod, pod}));
  const std::string stray = "iPod_Control/Music/F01/STRAY.mp3";
  const std::string backup = kITunes + "iTunesDB.backup";
  const std::string settings = "iPod_Control/Device/SysInfo";
  WriteFile(pod + stray, "a user's song that no database names");
  WriteFile(pod + backup, "a user's copy of the database");
  WriteFile(pod + kITunes + "Play Counts", "counts the iPod kept");
  WriteFile(pod + kBatchSong, "a song of a batch cut short");
  // The user's files are older than the journal, as a file there before a batch is.
  for (const std::string& file : {stray, backup}) {
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, (pod + file).c_str(), times, 0);
  }
  const std::string sysinfo = ReadFile(pod + settings);
  WriteFile(pod + kJournal, "TrackVault batch 1\nB\nC " + stray + "\nC " + kBatchSong + "\nD " + stray +
                                "\nD " + settings + "\nD " + backup + "\nC " + backup +
                                "\nO 99 00000000000000ff\n");
  {
    VaultDevice device(pod, "");
    EXPECT_TRUE(device.GetInfo()->IsSupported());
    EXPECT_EQ(Text(device.GetInfo(), &IPodDeviceInfo::GetReadOnlyReason), "");
  }
  EXPECT_FALSE(Exists(pod + kJournal)) << "settled";
  EXPECT_FALSE(Exists(pod + kBatchSong)) << "a batch's own copy, named by nothing, goes";
  EXPECT_EQ(ReadFile(pod + stray), "a user's song that no database names");
  EXPECT_EQ(ReadFile(pod + backup), "a user's copy of the database");
  EXPECT_EQ(ReadFile(pod + settings), sysinfo);
  EXPECT_EQ(ReadFile(pod + kITunes + "Play Counts"), "counts the iPod kept") << "no swap of ours, no rename";
  EXPECT_EQ(IPodFixture::DatabaseTitles(pod).size(), 2u);
}

}  // namespace

namespace {

// The checker child parses a database only when it is a regular file: one that became a FIFO
// after the program looked is refused at once, not after the check's deadline.
TEST(HostileChecker, RefusesADatabaseThatIsAFifo) {
  IPodFixture fixture;
  const std::string pod = fixture.MakeIPod("fifo");
  const std::string tracks = pod + "iPod_Control/iTunes/iTunesDB";
  const std::string photos = fixture.folder() + "photos/";
  fixture.AddPhotosWithLibgpod(fixture.MakeIPod("photos"), {fixture.MakePicture("p.png")});
  struct Case {
    const char* name;
    std::string fifo;
    std::function<bool(std::string*)> check;
  };
  const Case cases[] = {
      {"the track database", tracks,
       [&](std::string* reason) { return trackvault::CheckTrackDatabaseInChild(pod, reason); }},
      {"the photo database", photos + "Photos/Photo Database",
       [&](std::string* reason) { return trackvault::PhotoDatabasePassesCheck(photos, reason); }},
  };
  for (const Case& c : cases) {
    unlink(c.fifo.c_str());
    ASSERT_EQ(mkfifo(c.fifo.c_str(), 0644), 0) << c.name;
    std::string reason;
    bool passed = true;
    ASSERT_TRUE(testsupport::AnswersInTime([&] { passed = c.check(&reason); }, kDeadline, {c.fifo}))
        << c.name;
    EXPECT_FALSE(passed) << c.name;
    EXPECT_EQ(reason, c.fifo + ": not a regular file") << c.name;
  }
}

}  // namespace

namespace {

// A device whose folder becomes a link after it was loaded: no copy lands behind the link, the
// next write is refused, and from then on the device is read-only with the reason.
TEST_F(HostileDeviceTest, AFolderThatBecomesALinkAfterTheLoadStopsTheNextWrite) {
  struct Case {
    const char* name;
    std::string folder;
  };
  const Case cases[] = {{"Music", "iPod_Control/Music"}, {"iTunes", "iPod_Control/iTunes"}};
  int index = 0;
  for (const Case& c : cases) {
    Layout layout;
    layout.pod = fixture.folder() + "late" + std::to_string(index) + "/";
    layout.outside = fixture.folder() + "lateoutside" + std::to_string(index) + "/";
    ++index;
    ASSERT_TRUE(testsupport::Run({"cp", "-a", templatePod, layout.pod})) << c.name;
    mkdir(layout.outside.c_str(), 0755);
    VaultDevice device(layout.pod, "");
    ASSERT_TRUE(device.GetInfo()->IsSupported()) << c.name;
    layout.LinkOut(c.folder);
    const auto before = Snapshot(layout.outside);
    EXPECT_NE(Music(&device)->AddFile(U16(newSong).c_str()), kIPodOk) << c.name;
    EXPECT_NE(device.CreatePlaylist(u"Late", nullptr, 0), kIPodOk) << c.name;
    EXPECT_EQ(Difference(before, Snapshot(layout.outside)), "") << c.name;
    EXPECT_FALSE(device.GetInfo()->IsSupported()) << c.name;
    EXPECT_NE(Text(device.GetInfo(), &IPodDeviceInfo::GetReadOnlyReason).find(c.folder + "\" is a link."),
              std::string::npos)
        << c.name << ": " << Text(device.GetInfo(), &IPodDeviceInfo::GetReadOnlyReason);
  }
}

}  // namespace
