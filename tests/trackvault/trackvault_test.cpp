/*
 * Tests a library that reads and changes the music database of iPods found in folders, from its
 * text and path helpers up to the loadable bundle. Device tests follow one path: the fixture
 * builds an iPod folder, SetFolders names it, a medium picks it up on Start or Rescan, and the
 * test works through device, container and track objects. Results are then checked from two sides,
 * in the objects and in the files on disk, which are often parsed again with libgpod. SetFolders
 * has to come before the Start or Rescan that should see the change. The event dispatcher is
 * shared by the whole process, so a test that sets one takes it away again.
 */
#include <dirent.h>
#include <gpod/itdb.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "outside/trackvault/device_file_system.h"
#include "outside/trackvault/event_hub.h"
#include "outside/trackvault/safe_file_name.h"
#include "outside/trackvault/text_out.h"
#include "outside/trackvault/vault_device.h"
#include "outside/trackvault/vault_medium.h"
#include "platform/library_loader.h"
#include "platform/mount_table.h"
#include "platform/mount_watcher.h"
#include "platform/text.h"
#include "plug/track_vault.h"
#include "tests/support/files.h"
#include "tests/trackvault/ipod_fixture.h"

using trackvault::MediumOptions;
using trackvault::VaultDevice;
using trackvault::VaultMedium;

namespace {

// The result is a temporary that lives to the end of the calling expression. That is long enough
// for U16(x).c_str() as an argument, but a pointer kept in a variable would dangle.
std::u16string U16(const std::string& text) { return platform::Utf8ToUtf16(text); }

// With no mount table to read and no watcher running, the devices a medium lists come from the
// folders the test set, and they change when the test calls Rescan and not when something is
// plugged into the machine.
MediumOptions FoldersOnly() {
  MediumOptions options;
  options.mountTable.clear();
  options.watchMounts = false;
  return options;
}

// Records the events a listener gets.
struct RecordingListener : IPodListener2 {
  // Kinds in order of delivery. Tests compare the whole vector, so a missing, doubled or swapped
  // event fails. Storing int instead of int8_t makes a failed comparison print numbers and not
  // characters.
  std::vector<int> events;
  // Optional hook that runs inside the delivery, after the event is recorded, so a test can act on
  // the listener set at that moment or note the thread it runs on.
  std::function<void(int)> also;
  void OnDeviceEvent(std::int8_t kind, void*) override {
    events.push_back(kind);
    // Calling an empty std::function throws, so a listener without a hook has to skip this.
    if (also) also(kind);
  }
};

using testsupport::ReadFile;
using testsupport::WriteFile;

// Lists the direct entries of a folder, subfolders included. A folder that can't be opened gives
// the same empty list as one with nothing in it.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  // unique_ptr doesn't call its deleter for a null pointer, so a failed opendir never reaches
  // closedir.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return names;
  while (dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // readdir promises no order; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// The backups in a backup folder, without their side files of origin.
std::vector<std::string> BackupsIn(const std::string& folder) {
  std::vector<std::string> names = FilesIn(folder);
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& name) {
                               // ".origin" has 7 characters. The size test comes first because
                               // size() - 7 would wrap around for a shorter name. "x.origin" has
                               // 8, is compared from position 1 and dropped; a file called just
                               // ".origin" stays in the list.
                               return name.size() > 7 && name.compare(name.size() - 7, 7, ".origin") == 0;
                             }),
              names.end());
  return names;
}

// Track titles and playlist names of a database file, as libgpod reads them.
std::vector<std::string> ContentOfFile(const std::string& file) {
  // The prefixes keep a track and a playlist of the same name apart. A file that doesn't parse
  // gives an empty result, so whoever compares two files must also check that the content isn't
  // empty.
  std::vector<std::string> content;
  Itdb_iTunesDB* db = itdb_parse_file(file.c_str(), nullptr);
  if (db == nullptr) return content;
  // Titles may be null in a database, and appending a null pointer to a string is undefined; the
  // ?: operator puts an empty string in its place.
  for (GList* item = db->tracks; item; item = item->next)
    content.push_back(std::string("track ") + (static_cast<Itdb_Track*>(item->data)->title ?: ""));
  for (GList* item = db->playlists; item; item = item->next)
    content.push_back(std::string("list ") + (static_cast<Itdb_Playlist*>(item->data)->name ?: ""));
  // Frees the tracks and playlists together with their strings, which is why the loops above
  // copied the text.
  itdb_free(db);
  return content;
}

// The second argument chooses the number space: true looks the number up as a category kind, false
// as a playlist id.
IPodContainer* Category(IPodDevice* device, std::uint32_t kind) { return device->GetContainer(kind, true); }

// Goes from position to entry to id to container, since containers are found by id. An index with
// no entry gives null, and so may the container lookup.
IPodContainer* PlaylistContainer(IPodDevice* device, std::uint32_t index) {
  IPodListEntry* entry = device->GetPlaylist(index);
  return entry ? device->GetContainer(entry->GetId(), false) : nullptr;
}

// Reads the list as the window does, asking for the key at a position and then for the track of
// that key. A key without a track shows up as "<null>" in the comparison instead of crashing the
// test.
std::vector<std::string> Titles(IPodContainer* container) {
  std::vector<std::string> titles;
  for (std::uint32_t i = 0; i < container->GetTrackCount(); ++i) {
    IPodTrack* track = container->GetTrack(container->GetTrackKey(i));
    titles.push_back(track ? Text(track, &IPodTrack::GetTitle) : "<null>");
  }
  return titles;
}

// ---- small units ----

TEST(TextOut, CutsAtCharacterBoundariesAndReplacesBadInput) {
  // The capacity counts UTF-16 units and includes the terminator: "abcdef" with capacity 4 leaves
  // room for "abc".
  struct Case {
    const char* name;
    std::string utf8;
    std::uint32_t capacity;
    std::u16string expected;
  };
  // The note U+1F3B5 takes two units. With capacity 3 there are two units for text, "a" uses one,
  // and the pair no longer fits, so it is left out whole; capacity 4 takes it. Each malformed
  // piece becomes one U+FFFD here, also when it is two bytes long. The "bad lead" literal is split
  // because the b would otherwise be read as a further hex digit of the escape.
  const Case cases[] = {
      {"fits", "abc", 10, u"abc"},
      {"cut", "abcdef", 4, u"abc"},
      {"pair not split", "a\xF0\x9F\x8E\xB5", 3, u"a"},
      {"pair kept", "a\xF0\x9F\x8E\xB5", 4, u"a\U0001F3B5"},
      {"bad lead",
       "a\xFF"
       "b",
       10, u"a\uFFFDb"},
      {"truncated sequence", "a\xE2\x82", 10, u"a\uFFFD"},
      {"overlong", "\xC0\xAF", 10, u"\uFFFD"},
      {"null", "", 1, u""},
  };
  for (const Case& c : cases) {
    char16_t buffer[16];
    // Filled with x so that zeros already in the buffer can't stand in for a terminator the call
    // forgot to write.
    std::fill(std::begin(buffer), std::end(buffer), u'x');
    trackvault::CopyOut(c.utf8.c_str(), buffer, c.capacity);
    EXPECT_EQ(std::u16string(buffer), c.expected) << c.name;
  }
  char16_t buffer[3] = {u'x', u'x', u'x'};
  // A null source has to count as empty text: the first unit must turn from x to 0 and not stay as
  // it was.
  trackvault::CopyOut(static_cast<const char*>(nullptr), buffer, 3);
  EXPECT_EQ(buffer[0], 0);
}

TEST(SafeFileName, KeepsNamesInsideTheFolder) {
  struct Case {
    std::string in, out;
  };
  // Separators and control characters become underscores, then dots and spaces are trimmed off the
  // ends. So "../../etc/passwd" first reads ".._.._etc_passwd" and, without its leading dots,
  // "_.._etc_passwd". Names with nothing usable in them come back empty, which leaves the choice
  // of a substitute to the caller. Letters outside ASCII are kept.
  const Case cases[] = {
      {"Song", "Song"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"..", ""},
      {".", ""},
      {".hidden", "hidden"},
      {"a/b\\c", "a_b_c"},
      {"tab\there\x01", "tab_here_"},
      {"  spaced.  ", "spaced"},
      {"", ""},
      {"///", ""},
      {"Björk – Jóga", "Björk – Jóga"},
  };
  for (const Case& c : cases) EXPECT_EQ(trackvault::SafeFileName(c.in), c.out) << c.in;
  std::string longName(400, 'a');
  longName += "\xC3\xA9";
  EXPECT_LE(trackvault::SafeFileName(longName).size(), trackvault::kMaxNameBytes);
  // The name is one byte short of the limit when a two-byte character follows. A cut at exactly
  // kMaxNameBytes would keep half of it, so the result has to end one byte below the limit.
  std::string cutInside(trackvault::kMaxNameBytes - 1, 'b');
  cutInside += "\xC3\xA9zzz";
  std::string cut = trackvault::SafeFileName(cutInside);
  EXPECT_EQ(cut, std::string(trackvault::kMaxNameBytes - 1, 'b')) << "a character is never split";
  // An iPod path uses colons as separators; the extension comes back in lower case and without its
  // dot.
  EXPECT_EQ(trackvault::SafeExtension(":iPod_Control:Music:F00:ABCD.MP3"), "mp3");
  EXPECT_EQ(trackvault::SafeExtension("/x/F00/ABCD"), "");
  // A dot counts only in the last path component. Here it belongs to the folder "a.m", and in the
  // next case ".mp3" belongs to a component that is followed by "/../x".
  EXPECT_EQ(trackvault::SafeExtension("/x/a.m/p"), "");
  EXPECT_EQ(trackvault::SafeExtension("/x/a.mp3/../x"), "");
}

TEST(MountTable, ParsesEscapesAndFindsTheHoldingMount) {
  // Mount tables write a space as octal \040 and a backslash as \134; the doubled backslashes are
  // C++ escaping. The last line has too few fields.
  std::string text =
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdb1 /media/user/MY\\040IPOD vfat rw 0 0\n"
      "/dev/sdc1 /media/user/back\\134slash hfsplus ro 0 0\n"
      "broken-line\n";
  auto mounts = platform::ParseMountTable(text);
  // Five lines give four mounts: the malformed one is skipped and doesn't spoil those before it.
  ASSERT_EQ(mounts.size(), 4u);
  EXPECT_EQ(mounts[2].point, "/media/user/MY IPOD");
  EXPECT_EQ(mounts[2].fsType, "vfat");
  EXPECT_EQ(mounts[3].point, "/media/user/back\\slash");
  EXPECT_EQ(platform::MountOf(mounts, "/media/user/MY IPOD/iPod_Control").fsType, "vfat");
  // The path shares its first characters with the mount "/media/user/MY IPOD" but is not below it.
  // Matching has to stop at a path separator, so the answer falls back to the root mount, ext4.
  EXPECT_EQ(platform::MountOf(mounts, "/media/user/MY IPODX").fsType, "ext4");
  // "/" holds this path too; the deepest mount wins.
  EXPECT_EQ(platform::MountOf(mounts, "/proc/1").point, "/proc");
  EXPECT_TRUE(trackvault::IsDeviceFileSystem("vfat"));
  EXPECT_TRUE(trackvault::IsDeviceFileSystem("hfsplus"));
  EXPECT_FALSE(trackvault::IsDeviceFileSystem("proc"));
  EXPECT_FALSE(trackvault::IsDeviceFileSystem("nfs"));
}

TEST(MountWatcher, StopsAndJoinsWithoutAChange) {
  platform::MountWatcher watcher;
  // Atomic because the callback may run on the watcher's own thread.
  std::atomic<int> calls{0};
  ASSERT_TRUE(watcher.Start("/proc/self/mounts", [&] { ++calls; }));
  // No mount changes during the test, so a watcher that waited for a change alone would hang here.
  // Stop has to wake it by itself.
  watcher.Stop();
  watcher.Stop();  // a second stop is harmless
  // A file that can't be opened is reported by Start itself, and the same watcher object can be
  // asked again after a stop.
  EXPECT_FALSE(watcher.Start("/nonexistent/mounts", [] {}));
}

// ---- events ----

TEST(ListenerSet, SnapshotDeliveryAndRemovalDuringDelivery) {
  trackvault::ListenerSet set;
  RecordingListener first, second;
  set.Add(&first);
  set.Add(&first);  // twice keeps one
  set.Add(&second);
  // The first listener removes the second while an event is delivered: it gets nothing more.
  first.also = [&](int) { set.Remove(&second); };
  // With neither a dispatcher nor a Qt application in place, Raise delivers before it returns, so
  // the result can be checked on the next line.
  set.Raise(kIPodEventAdded);
  EXPECT_EQ(first.events, std::vector<int>({1}));
  EXPECT_TRUE(second.events.empty());
  // The hook removes the second listener once more, so removing one that is no longer in the set
  // has to be harmless.
  set.Raise(kIPodEventRemoved);
  EXPECT_EQ(first.events, std::vector<int>({1, 3}));
}

// A dispatcher standing for the host's main thread: it queues and runs when asked.
struct QueueDispatcher {
  std::deque<std::pair<TrackVaultRunFn, void*>> queue;
  // A plain function pointer can't carry state, so the dispatcher object travels through the
  // context argument.
  static void Dispatch(void* context, TrackVaultRunFn run, void* arg) {
    static_cast<QueueDispatcher*>(context)->queue.emplace_back(run, arg);
  }
  void RunAll() {
    while (!queue.empty()) {
      // Copies the pair out before it is popped, then runs it with the entry already gone. A
      // callback may therefore queue more work, and the loop picks that up too.
      auto [run, arg] = queue.front();
      queue.pop_front();
      run(arg);
    }
  }
};

TEST(ListenerSet, DispatcherDeliversLaterAndSkipsListenersRemovedMeanwhile) {
  QueueDispatcher dispatcher;
  // The setting is global to the process and points at a local object, so it must be cleared
  // before this test ends.
  trackvault::SetDispatcher(&QueueDispatcher::Dispatch, &dispatcher);
  {
    // The inner scope destroys the set and its listeners while one event is still queued.
    trackvault::ListenerSet set;
    RecordingListener kept, removed;
    set.Add(&kept);
    set.Add(&removed);
    set.Raise(kIPodEventAdding);
    set.Raise(kIPodEventAdded);
    EXPECT_TRUE(kept.events.empty()) << "nothing runs on the raising thread";
    // Both events were queued while this listener was still in the set, so membership has to be
    // checked at delivery and not just when the event is raised.
    set.Remove(&removed);
    dispatcher.RunAll();
    EXPECT_EQ(kept.events, std::vector<int>({0, 1}));
    EXPECT_TRUE(removed.events.empty());
    // An event still queued when the set closes is dropped, not delivered to a gone listener.
    set.Raise(kIPodEventRemoved);
  }
  // The leftover entry still runs here, after its set is gone. Whatever its argument points to
  // must therefore outlive the set and be able to tell that it has closed.
  dispatcher.RunAll();
  trackvault::SetDispatcher(nullptr, nullptr);
}

TEST(ListenerSet, EventsFromOtherThreadsReachTheApplicationsMainThread) {
  // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
  // declared before it and outlive it.
  int argc = 1;
  char name[] = "trackvault_test";
  char* argv[] = {name, nullptr};
  // While an application object exists, events are posted to its event loop; without one, and
  // without a dispatcher, they are delivered inside Raise. Its scope is this test, so later tests
  // get the direct delivery they rely on.
  QCoreApplication application(argc, argv);
  trackvault::ListenerSet set;
  RecordingListener listener;
  std::thread::id deliveredOn;
  listener.also = [&](int) { deliveredOn = std::this_thread::get_id(); };
  set.Add(&listener);
  // The join makes sure the event has been raised before the next line checks that it wasn't
  // delivered.
  std::thread([&] { set.Raise(kIPodEventAdded); }).join();
  EXPECT_TRUE(listener.events.empty()) << "posted, not run on the watcher's thread";
  QCoreApplication::processEvents();
  EXPECT_EQ(listener.events, std::vector<int>({1}));
  EXPECT_EQ(deliveredOn, std::this_thread::get_id());
  set.Raise(kIPodEventRemoved);  // also from the main thread: never inside the raising call
  EXPECT_EQ(listener.events, std::vector<int>({1}));
  QCoreApplication::processEvents();
  EXPECT_EQ(listener.events, std::vector<int>({1, 3}));
  // Shutting down drops what is still queued.
  std::thread([&] { set.Raise(kIPodEventRemoving); }).join();
  // Called with a kind 2 event still pending. The processEvents after it would append that 2 to
  // the list if the event had survived.
  trackvault::ShutDownEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(listener.events, std::vector<int>({1, 3}));
}

// ---- devices ----

class TrackVaultTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new test object for each test, so no two tests share a fixture.
  IPodFixture fixture;
};

TEST_F(TrackVaultTest, EmptyIPodOfAKnownModel) {
  std::string root = fixture.MakeIPod("empty", "My iPod");
  fixture.SetFolders({root});
  VaultMedium medium(FoldersOnly());
  // The folders are looked at here, so SetFolders must already have been called.
  medium.Start();
  ASSERT_EQ(medium.GetDeviceCount(), 1u);
  EXPECT_EQ(medium.GetDevice(1), nullptr);
  IPodDevice* device = medium.GetDevice(0);
  EXPECT_EQ(Text(device, &IPodDevice::GetName), "My iPod");
  IPodDeviceInfo* info = device->GetInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetModelCode(), 16) << "iPod video, first generation";
  EXPECT_TRUE(info->PlaysVideo());
  EXPECT_TRUE(info->IsSupported());
  EXPECT_DOUBLE_EQ(info->GetCapacity(), 30.0);
  EXPECT_EQ(Text(info, &IPodDeviceInfo::GetName), "My iPod");
  EXPECT_NE(Text(info, &IPodDeviceInfo::GetModelName).find("Video"), std::string::npos);
  EXPECT_GT(info->GetTotalSize(), 0u);
  // The sizes come from the file system under the test folder, so the test can check bounds but no
  // exact figures.
  EXPECT_LE(info->GetFreeSize(), info->GetTotalSize());
  EXPECT_LE(info->GetUsedSize(), info->GetTotalSize());
  // Music always; video and photo because this model takes them.
  ASSERT_EQ(device->GetCategoryCount(), 3u);
  EXPECT_EQ(device->GetCategory(0)->GetId(), 1u);
  EXPECT_EQ(device->GetCategory(1)->GetId(), 2u);
  EXPECT_EQ(device->GetCategory(2)->GetId(), 3u);
  EXPECT_EQ(Text(device->GetCategory(0), &IPodListEntry::GetName), "Music");
  EXPECT_EQ(device->GetCategory(3), nullptr);
  EXPECT_EQ(device->GetPlaylistCount(), 0u);
  EXPECT_EQ(device->GetFileCount(nullptr), 0u);
  IPodContainer* music = Category(device, kIPodKindMusic);
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->IsMaster());
  EXPECT_EQ(music->GetKind(), 1u);
  EXPECT_EQ(music->GetTrackCount(), 0u);
  // A position past the end gives key 0, and a key the list doesn't hold gives null on the next
  // line.
  EXPECT_EQ(music->GetTrackKey(0), 0u);
  EXPECT_EQ(music->GetTrack(1), nullptr);
  // A kind that this iPod has no category for gives null, not an empty container.
  EXPECT_EQ(Category(device, kIPodKindRingtone), nullptr);
  // The low 32 bits of this number are 1, the music category. If the 64-bit id were cut to 32 bits
  // on the way, the lookup would wrongly return Music.
  EXPECT_EQ(device->GetContainer((1ull << 32) | 1, true), nullptr);
  EXPECT_EQ(device->GetContainer(12345, false), nullptr);
  EXPECT_EQ(Category(device, kIPodKindMusic), music) << "same object every time";
}

TEST_F(TrackVaultTest, TracksPlaylistsAndPhotosMadeByLibgpod) {
  std::string root = fixture.MakeIPod("full");
  // Tracks the fixture adds through libgpod are titled after the file, "One", and not after the
  // title given here, "t1". Tracks added through AddFile in later tests take theirs from the
  // file's tags.
  std::vector<std::string> files = {fixture.MakeAudio("One.mp3", "t1"), fixture.MakeAudio("Two.mp3", "t2"),
                                    fixture.MakeAudio("Three.mp3", "t3")};
  fixture.AddTracksWithLibgpod(root, files, "Mix");
  fixture.AddPhotosWithLibgpod(root, {fixture.MakePicture("p1.png"), fixture.MakePicture("p2.jpg")});
  fixture.SetFolders({root});
  VaultMedium medium(FoldersOnly());
  medium.Start();
  ASSERT_EQ(medium.GetDeviceCount(), 1u);
  IPodDevice* device = medium.GetDevice(0);
  // The database also has a master playlist with the whole library in it; it isn't counted or
  // listed as a playlist.
  ASSERT_EQ(device->GetPlaylistCount(), 1u);
  EXPECT_EQ(Text(device->GetPlaylist(0), &IPodListEntry::GetName), "Mix");
  IPodContainer* music = Category(device, kIPodKindMusic);
  IPodContainer* mix = PlaylistContainer(device, 0);
  ASSERT_NE(mix, nullptr);
  EXPECT_FALSE(mix->IsMaster());
  // Playlists report kind 5, a number the categories don't use.
  EXPECT_EQ(mix->GetKind(), 5u);
  EXPECT_EQ(Titles(music), std::vector<std::string>({"One", "Two", "Three"}));
  EXPECT_EQ(Titles(mix), std::vector<std::string>({"One", "Two", "Three"}));
  IPodTrack* two = music->GetTrack(music->GetTrackKey(1));
  EXPECT_EQ(two->GetKey(), music->GetTrackKey(1));
  EXPECT_EQ(mix->GetTrackKey(1), two->GetKey()) << "one key per track in every list";
  EXPECT_EQ(Text(two, &IPodTrack::GetArtist), "Fixture Artist");
  EXPECT_EQ(Text(two, &IPodTrack::GetAlbum), "Fixture Album");
  EXPECT_EQ(Text(two, &IPodTrack::GetGenre), "Jazz");
  EXPECT_EQ(two->GetDuration(), 2000u);
  EXPECT_GT(two->GetSize(), 0u);
  EXPECT_GT(device->GetAudioSize(), 0u);
  EXPECT_EQ(device->GetVideoSize(), 0u);
  IPodContainer* photos = Category(device, kIPodKindPhoto);
  ASSERT_NE(photos, nullptr);
  ASSERT_EQ(photos->GetTrackCount(), 2u);
  // Three tracks and two photos; one track that sits in both the library and "Mix" counts once.
  EXPECT_EQ(device->GetFileCount(nullptr), 5u);
  EXPECT_GT(device->GetPhotoSize(), 0u);

  // Thumbnails of photos, fitted into the box.
  std::string thumb = fixture.folder() + "temp.bmp";
  ASSERT_EQ(photos->ExportThumbnail(U16(thumb).c_str(), "bmp", 80, 80, photos->GetTrackKey(0)), 0);
  std::string bmp = ReadFile(thumb);
  // A BMP starts with a 14-byte file header and a 40-byte info header, so anything up to 54 bytes
  // holds no pixels.
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  std::int32_t width, height;
  // Width and height are 32-bit numbers at offsets 18 and 22. They are copied out because neither
  // offset has to be aligned for a direct read.
  std::memcpy(&width, bmp.data() + 18, 4);
  std::memcpy(&height, bmp.data() + 22, 4);
  EXPECT_LE(width, 80);
  EXPECT_LE(height, 80);
  // The picture keeps its proportions, so at least one side must reach the edge of the box; a
  // thumbnail smaller on both sides would mean it wasn't fitted.
  EXPECT_TRUE(width == 80 || height == 80);
  EXPECT_NE(photos->ExportThumbnail(U16(thumb).c_str(), "png", 80, 80, photos->GetTrackKey(0)), 0);
  EXPECT_NE(photos->ExportThumbnail(U16(thumb).c_str(), "bmp", 80, 80, 9999), 0);
  EXPECT_NE(music->ExportThumbnail(U16(thumb).c_str(), "bmp", 80, 80, music->GetTrackKey(0)), 0)
      << "a track without artwork has no thumbnail";
}

// Rewrites tracks of an iPod's database with libgpod, as another program might have left them.
void EditTracks(const std::string& root, const std::function<void(Itdb_Track*, int)>& edit) {
  // Works on the files alone, so call it before a medium reads the folder. The ASSERT macros
  // return from the function they stand in and for that need it to return void.
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  ASSERT_NE(db, nullptr);
  int n = 0;
  // The number passed to the callback is the track's position in the database, which follows the
  // order in which the fixture added the files.
  for (GList* item = db->tracks; item; item = item->next) edit(static_cast<Itdb_Track*>(item->data), n++);
  ASSERT_TRUE(itdb_write(db, nullptr));
  itdb_free(db);
}

TEST_F(TrackVaultTest, CategoriesFollowWhatTheDeviceHolds) {
  std::string root = fixture.MakeIPod("kinds");
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i) files.push_back(fixture.MakeAudio("k" + std::to_string(i) + ".mp3", "k"));
  fixture.AddTracksWithLibgpod(root, files, "All");
  // One entry for each of the five tracks, chosen by position, so the number of files and the
  // length of this array must stay equal.
  const guint32 types[] = {ITDB_MEDIATYPE_AUDIO, ITDB_MEDIATYPE_MOVIE, ITDB_MEDIATYPE_RINGTONE,
                           ITDB_MEDIATYPE_EPUB_BOOK, ITDB_MEDIATYPE_PDF_BOOK};
  EditTracks(root, [&](Itdb_Track* track, int n) { track->mediatype = types[n]; });
  fixture.SetFolders({root});
  VaultMedium medium(FoldersOnly());
  medium.Start();
  IPodDevice* device = medium.GetDevice(0);
  std::vector<std::uint64_t> ids;
  for (std::uint32_t i = 0; i < device->GetCategoryCount(); ++i)
    ids.push_back(device->GetCategory(i)->GetId());
  // Kind 3, photos, is listed without a single photo because this model takes them, while 4, 6 and
  // 7 appear because a track of that kind exists. 5 is missing since it stands for playlists.
  EXPECT_EQ(ids, std::vector<std::uint64_t>({1, 2, 3, 4, 6, 7}));
  for (std::uint32_t kind : {1u, 2u, 4u, 6u, 7u}) {
    IPodContainer* list = Category(device, kind);
    ASSERT_NE(list, nullptr) << kind;
    EXPECT_EQ(list->GetKind(), kind);
    EXPECT_EQ(list->GetTrackCount(), 1u) << kind;
  }
  EXPECT_EQ(PlaylistContainer(device, 0)->GetTrackCount(), 5u) << "a playlist holds every kind";
  EXPECT_GT(device->GetVideoSize(), 0u);
}

// The transfer worker finds a track's category by asking each category for its key.
TEST_F(TrackVaultTest, ContainersAnswerOnlyForTheTracksTheyHold) {
  std::string root = fixture.MakeIPod("owners");
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) files.push_back(fixture.MakeAudio("o" + std::to_string(i) + ".mp3", "o"));
  fixture.AddTracksWithLibgpod(root, files, "Some");
  // The middle track becomes a movie: music then holds the first and the last, video the one
  // between.
  EditTracks(root, [&](Itdb_Track* track, int n) {
    track->mediatype = n == 1 ? ITDB_MEDIATYPE_MOVIE : ITDB_MEDIATYPE_AUDIO;
  });
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  ASSERT_NE(db, nullptr);
  Itdb_Playlist* some = itdb_playlist_by_name(db, const_cast<gchar*>("Some"));
  ASSERT_NE(some, nullptr);
  // Takes the last track out of the playlist but leaves it in the library, so the playlist ends up
  // with the first track and the movie. The list belongs to libgpod; just the membership is
  // changed.
  itdb_playlist_remove_track(some, static_cast<Itdb_Track*>(g_list_last(db->tracks)->data));
  ASSERT_TRUE(itdb_write(db, nullptr));
  itdb_free(db);
  fixture.AddPhotosWithLibgpod(root, {fixture.MakePicture("o.png")});
  fixture.SetFolders({root});
  VaultMedium medium(FoldersOnly());
  medium.Start();
  IPodDevice* device = medium.GetDevice(0);
  IPodContainer* music = Category(device, kIPodKindMusic);
  IPodContainer* video = Category(device, kIPodKindVideo);
  IPodContainer* photos = Category(device, kIPodKindPhoto);
  IPodContainer* playlist = PlaylistContainer(device, 0);
  ASSERT_TRUE(music && video && photos && playlist);
  ASSERT_EQ(music->GetTrackCount(), 2u);
  ASSERT_EQ(video->GetTrackCount(), 1u);
  ASSERT_EQ(photos->GetTrackCount(), 1u);
  ASSERT_EQ(playlist->GetTrackCount(), 2u);
  // Keys are taken from the category that surely holds the track and are then tried on the other
  // lists.
  const std::uint32_t first = music->GetTrackKey(0), last = music->GetTrackKey(1);
  const std::uint32_t movie = video->GetTrackKey(0), photo = photos->GetTrackKey(0);
  // A key that is valid elsewhere on the device must still give null in a list that doesn't hold
  // it. The case of "last" shows this for a playlist: the track is in Music but was taken out of
  // the playlist. Photo keys must not be mistaken for track keys either.
  struct Case {
    IPodContainer* list;
    std::uint32_t key;
    bool held;
  } cases[] = {{music, first, true},     {music, movie, false},   {music, photo, false},
               {video, movie, true},     {video, first, false},   {video, photo, false},
               {photos, photo, true},    {photos, first, false},  {photos, movie, false},
               {playlist, first, true},  {playlist, movie, true}, {playlist, last, false},
               {playlist, photo, false}, {music, 9999, false}};
  for (const Case& c : cases) {
    IPodTrack* track = c.list->GetTrack(c.key);
    EXPECT_EQ(track != nullptr, c.held) << "kind " << c.list->GetKind() << " key " << c.key;
    if (track) {
      EXPECT_EQ(track->GetKey(), c.key);
    }
  }
}

TEST_F(TrackVaultTest, ADatabaseNamingFilesOutsideTheDeviceIsNotFollowed) {
  std::string root = fixture.MakeIPod("hostile");
  fixture.AddTracksWithLibgpod(root, {fixture.MakeAudio("h.mp3", "h")}, "L");
  // Lies next to the iPod's folder, one level above its root.
  std::string outside = fixture.folder() + "outside.mp3";
  WriteFile(outside, "not the device's");
  EditTracks(root, [](Itdb_Track* track, int) {
    // libgpod frees this string with the track, so the replacement must come from the GLib
    // allocator and the old one be released with g_free.
    g_free(track->ipod_path);
    // Colons separate folders, so this reads as "/../outside.mp3" below the iPod's root and leads
    // to the file written above.
    track->ipod_path = g_strdup(":..:outside.mp3");
  });
  fixture.SetFolders({root});
  VaultMedium medium(FoldersOnly());
  medium.Start();
  IPodDevice* device = medium.GetDevice(0);
  IPodContainer* music = Category(device, kIPodKindMusic);
  ASSERT_EQ(music->GetTrackCount(), 1u);
  std::string out = fixture.folder() + "export/";
  mkdir(out.c_str(), 0755);
  EXPECT_NE(music->ExportTrack(U16(out).c_str(), music->GetTrackKey(0)), kIPodOk);
  EXPECT_TRUE(FilesIn(out).empty());
  // Removing the track succeeds although its file is out of bounds: the entry goes, the file it
  // names stays.
  ASSERT_EQ(music->RemoveTrack(music->GetTrackKey(0)), kIPodOk);
  EXPECT_EQ(ReadFile(outside), "not the device's") << "only files in the device's music folders are deleted";
}

TEST_F(TrackVaultTest, APhotoDatabaseThatDoesNotParseIsLeftAlone) {
  std::string root = fixture.MakeIPod("photos");
  fixture.AddPhotosWithLibgpod(root, {fixture.MakePicture("p.png")});
  gchar* photoDatabase = itdb_get_photodb_path(root.c_str());
  ASSERT_NE(photoDatabase, nullptr);
  // The path is copied because the string libgpod returned has to be given back with g_free.
  const std::string path = photoDatabase;
  g_free(photoDatabase);
  WriteFile(path, "broken photo database");
  fixture.SetFolders({root});
  VaultMedium medium(FoldersOnly());
  medium.Start();
  IPodDevice* device = medium.GetDevice(0);
  // The category is missing although the model takes photos, since offering it would invite
  // changes to a database that couldn't be read.
  EXPECT_EQ(Category(device, kIPodKindPhoto), nullptr);
  EXPECT_NE(Category(device, kIPodKindMusic), nullptr);
  // Forces a write of the music database, so that the next check can show the photo database
  // wasn't written along with it.
  ASSERT_EQ(device->CreatePlaylist(u"Still works", nullptr, 0), kIPodOk);
  EXPECT_EQ(ReadFile(path), "broken photo database");
}

TEST_F(TrackVaultTest, FoldersFromTheEnvironment) {
  std::string root = fixture.MakeIPod("env", "From Env");
  // Emptied so that the environment variable alone can lead to the device.
  fixture.SetFolders({});
  // The variable holds folders separated by colons. The first one doesn't exist and must be passed
  // over without losing the second.
  setenv(trackvault::kFoldersVariable, (fixture.folder() + "missing:" + root).c_str(), 1);
  VaultMedium medium(FoldersOnly());
  medium.Start();
  // Unset before the first assertion, so a failure can't leave the variable behind for other
  // tests. The medium has read it by now.
  unsetenv(trackvault::kFoldersVariable);
  ASSERT_EQ(medium.GetDeviceCount(), 1u);
  EXPECT_EQ(Text(medium.GetDevice(0), &IPodDevice::GetName), "From Env");
}

TEST_F(TrackVaultTest, DatabaseThatDoesNotParseIsListedUnsupported) {
  std::string root = fixture.MakeIPod("broken");
  WriteFile(root + "iPod_Control/iTunes/iTunesDB", "not a database at all");
  fixture.SetFolders({root});
  VaultMedium medium(FoldersOnly());
  RecordingListener listener;
  // The listener is added before the first scan, which is why this test sees the events of a
  // device found at the beginning; a listener added after Start misses them.
  medium.AddListener(&listener);
  medium.Rescan();
  EXPECT_EQ(listener.events, std::vector<int>({0, 1}));
  ASSERT_EQ(medium.GetDeviceCount(), 1u);
  IPodDevice* device = medium.GetDevice(0);
  EXPECT_FALSE(device->GetInfo()->IsSupported());
  EXPECT_EQ(device->GetInfo()->GetModelCode(), 16) << "the device still says what it is";
  EXPECT_EQ(device->GetCategoryCount(), 0u);
  EXPECT_FALSE(device->BeginUpdate());
  EXPECT_EQ(device->CreatePlaylist(u"x", nullptr, 0), kIPodRefused);
  // The iPod's name is kept in the database, which can't be read, so the name of the folder takes
  // its place.
  EXPECT_EQ(Text(device, &IPodDevice::GetName), "broken");
}

TEST_F(TrackVaultTest, PlugInAndRemovalRaiseEventsAndKeepObjectsValid) {
  std::string first = fixture.MakeIPod("a", "First");
  std::string second = fixture.MakeIPod("b", "Second");
  fixture.SetFolders({first});
  VaultMedium medium(FoldersOnly());
  medium.Start();
  RecordingListener listener, deviceListener;
  medium.AddListener(&listener);
  // Added twice on purpose: the list of events below would show 0, 0, 1, 1 if both entries
  // counted.
  medium.AddListener(&listener);
  ASSERT_EQ(medium.GetDeviceCount(), 1u);
  IPodDevice* a = medium.GetDevice(0);
  IPodContainer* aMusic = Category(a, kIPodKindMusic);
  a->AddListener(&deviceListener);

  fixture.SetFolders({first, second});
  medium.Rescan();
  // The pair 0, 1 belongs to the second iPod. The first was found by Start, before the listener
  // was there, and the rescan must not announce it again.
  EXPECT_EQ(listener.events, std::vector<int>({0, 1}));
  ASSERT_EQ(medium.GetDeviceCount(), 2u);
  EXPECT_EQ(medium.GetDevice(0), a) << "a device keeps its place and identity";
  EXPECT_EQ(Text(medium.GetDevice(1), &IPodDevice::GetName), "Second");

  medium.Rescan();  // nothing changed, nothing raised
  EXPECT_EQ(listener.events.size(), 2u);

  fixture.SetFolders({second});
  medium.Rescan();
  // Removal raises its own pair, 2 and then 3, for the first device; the one that stays raises
  // nothing.
  EXPECT_EQ(listener.events, std::vector<int>({0, 1, 2, 3}));
  ASSERT_EQ(medium.GetDeviceCount(), 1u);
  EXPECT_EQ(Text(medium.GetDevice(0), &IPodDevice::GetName), "Second");
  // The window may still hold the removed device: it answers, but changes nothing.
  EXPECT_EQ(Text(a, &IPodDevice::GetName), "First");
  // The container was fetched while the device was present, and its pointer stays usable
  // afterwards: it reports an empty list.
  EXPECT_EQ(aMusic->GetTrackCount(), 0u);
  EXPECT_FALSE(a->BeginUpdate());
  EXPECT_FALSE(a->GetInfo()->IsSupported());
  EXPECT_EQ(a->GetInfo()->GetTotalSize(), 0u);
  EXPECT_EQ(a->CreatePlaylist(u"x", nullptr, 0), kIPodRefused);
  EXPECT_TRUE(deviceListener.events.empty()) << "a gone device raises nothing";

  medium.RemoveListener(&listener);
  fixture.SetFolders({});
  medium.Rescan();
  // The second iPod leaving would have brought the count to 6 if the listener were still in the
  // set.
  EXPECT_EQ(listener.events.size(), 4u);
  EXPECT_EQ(medium.GetDeviceCount(), 0u);
}

// ---- batches ----

// The device agrees with its files: every file in the music folders is named by the database,
// and every file the database names exists.
void ExpectNoOrphans(const std::string& root, const std::string& what) {
  // Both lists are read from the iPod's folder, independent of the medium's objects. A copied file
  // left behind and an entry whose file is gone both show up as a difference.
  EXPECT_EQ(IPodFixture::MusicFiles(root), IPodFixture::DatabaseFiles(root)) << what;
}

// Starts each test with an iPod that holds Old1, Old2 and the playlist "Old list", already opened
// by a medium. The members are public because the table test reaches them through a plain
// BatchTest&, where protected access would not compile.
class BatchTest : public TrackVaultTest {
 public:
  // One test calls this again between its cases, so it has to rebuild every member. It expects
  // that the folder "pod" was removed before.
  void SetUp() override {
    root = fixture.MakeIPod("pod");
    fixture.AddTracksWithLibgpod(
        root, {fixture.MakeAudio("Old1.mp3", "x"), fixture.MakeAudio("Old2.mp3", "y")}, "Old list");
    fixture.SetFolders({root});
    medium = std::make_unique<VaultMedium>(FoldersOnly());
    medium->Start();
    device = medium->GetDevice(0);
    music = Category(device, kIPodKindMusic);
    newFile = fixture.MakeAudio("new.mp3", "New Song", "New Artist", "New Album", "Pop");
  }

  std::string root, newFile;
  // Owns the device and its containers. The two raw pointers below are dead after a reset until
  // SetUp fills them again.
  std::unique_ptr<VaultMedium> medium;
  IPodDevice* device = nullptr;
  IPodContainer* music = nullptr;
};

TEST_F(BatchTest, AddCommitWritesFileAndDatabase) {
  ASSERT_TRUE(device->BeginUpdate());
  EXPECT_FALSE(device->BeginUpdate()) << "one batch at a time";
  ASSERT_EQ(music->AddFile(U16(newFile).c_str()), kIPodOk);
  ASSERT_EQ(music->GetTrackCount(), 3u);
  // Old1 and Old2 hold positions 0 and 1, so the new track is at 2.
  std::uint32_t key = music->GetTrackKey(2);
  IPodTrack* added = music->GetTrack(key);
  EXPECT_EQ(Text(added, &IPodTrack::GetTitle), "New Song");
  EXPECT_EQ(Text(added, &IPodTrack::GetArtist), "New Artist");
  EXPECT_EQ(Text(added, &IPodTrack::GetGenre), "Pop");
  EXPECT_NEAR(added->GetDuration(), 1000u, 100u);
  EXPECT_EQ(IPodFixture::DatabaseTitles(root).size(), 2u) << "nothing written before the commit";
  // The inode number tells how the file was written: rewriting it in place would keep the number,
  // while renaming a finished file over it brings a new one. The swap means that a reader finds
  // either the old database or the complete new one.
  struct stat before;
  ASSERT_EQ(stat((root + "iPod_Control/iTunes/iTunesDB").c_str(), &before), 0);
  ASSERT_TRUE(device->CommitUpdate());
  struct stat after;
  ASSERT_EQ(stat((root + "iPod_Control/iTunes/iTunesDB").c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "the database is a new file swapped in";
  EXPECT_EQ(IPodFixture::DatabaseTitles(root), std::vector<std::string>({"Old1", "Old2", "New Song"}));
  ExpectNoOrphans(root, "after commit");
  // The pointer is compared, not just the title: callers may hold track objects across a commit.
  EXPECT_EQ(music->GetTrack(key), added) << "the key survives the commit";
  EXPECT_FALSE(device->CommitUpdate()) << "no batch open any more";
}

TEST_F(BatchTest, RollbackDeletesCopiedFilesAndRestoresRemovedTracks) {
  std::uint32_t oldKey = music->GetTrackKey(0);
  IPodTrack* oldTrack = music->GetTrack(oldKey);
  ASSERT_TRUE(device->BeginUpdate());
  ASSERT_EQ(music->AddFile(U16(newFile).c_str()), kIPodOk);
  ASSERT_EQ(music->RemoveTrack(oldKey), kIPodOk);
  // Two tracks, one added and one removed, make two again, so the count alone doesn't prove
  // anything; the checks around it do.
  EXPECT_EQ(music->GetTrackCount(), 2u);
  ASSERT_EQ(music->GetTrack(oldKey), oldTrack) << "a removed track keeps its object";
  // The object stays valid but answers as empty while its track is out of the database.
  EXPECT_EQ(Text(oldTrack, &IPodTrack::GetTitle), "");
  EXPECT_EQ(oldTrack->GetSize(), 0u);
  // Adding copies the file at once, removing waits for the commit: two old files and the new copy
  // make three. This order is what allows a rollback to bring the removed track back.
  EXPECT_EQ(IPodFixture::MusicFiles(root).size(), 3u) << "the removed file stays until the commit";
  RecordingListener listener;
  // Added after the two changes, so the list shows just what the rollback raises.
  device->AddListener(&listener);
  device->RollbackUpdate();
  EXPECT_EQ(listener.events, std::vector<int>({22}));
  EXPECT_EQ(Titles(music), std::vector<std::string>({"Old1", "Old2"}));
  EXPECT_EQ(music->GetTrackKey(0), oldKey) << "the key survives the re-read";
  EXPECT_EQ(music->GetTrack(oldKey), oldTrack) << "and so does the object";
  ExpectNoOrphans(root, "after rollback");
  EXPECT_EQ(IPodFixture::MusicFiles(root).size(), 2u);
  // The listener is a local that dies before the device does, so it has to be taken out of the set
  // first.
  device->RemoveListener(&listener);
}

TEST_F(BatchTest, ChangesCommitAndRollBackAsATable) {
  // Each case changes the device in a batch, then commits or rolls back; afterwards the
  // database on the device and its files must say what the case expects.
  struct Case {
    const char* name;
    // The test is passed in because SetUp makes new device and container objects between the
    // cases. A pointer captured when the table was built would be dead from the second case on.
    std::function<std::uint8_t(BatchTest&)> change;
    bool commit;
    std::vector<std::string> titles;
    std::vector<std::string> playlists;
  };
  // The titles and playlists are the state on the device after the case. Removing through the
  // category deletes the track; removing through a playlist ends just the membership, so both
  // titles stay there.
  const Case cases[] = {
      {"remove from category, commit",
       [](BatchTest& t) { return Category(t.device, 1)->RemoveTrack(Category(t.device, 1)->GetTrackKey(0)); },
       true,
       {"Old2"},
       {"Old list"}},
      {"remove from playlist keeps the track",
       [](BatchTest& t) {
         // The key comes from the music category and works in the playlist because a track has the
         // same key in both.
         return PlaylistContainer(t.device, 0)->RemoveTrack(Category(t.device, 1)->GetTrackKey(1));
       },
       true,
       {"Old1", "Old2"},
       {"Old list"}},
      {"add into a playlist, rollback",
       [](BatchTest& t) { return PlaylistContainer(t.device, 0)->AddFile(U16(t.newFile).c_str()); },
       false,
       {"Old1", "Old2"},
       {"Old list"}},
      {"add into a playlist, commit",
       [](BatchTest& t) { return PlaylistContainer(t.device, 0)->AddFile(U16(t.newFile).c_str()); },
       true,
       {"Old1", "Old2", "New Song"},
       {"Old list"}},
      {"delete playlist, rollback",
       [](BatchTest& t) { return t.device->DeletePlaylist(PlaylistContainer(t.device, 0), 0); },
       false,
       {"Old1", "Old2"},
       {"Old list"}},
      {"create playlist in batch, commit",
       [](BatchTest& t) {
         IPodListEntry* entry = nullptr;
         return t.device->CreatePlaylist(u"Made", &entry, 0);
       },
       true,
       {"Old1", "Old2"},
       {"Old list", "Made"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(device->BeginUpdate()) << c.name;
    EXPECT_EQ(c.change(*this), kIPodOk) << c.name;
    if (c.commit)
      EXPECT_TRUE(device->CommitUpdate()) << c.name;
    else
      device->RollbackUpdate();
    // Checked in the database file first and in the objects two lines below, since either could be
    // right without the other.
    EXPECT_EQ(IPodFixture::DatabaseTitles(root), c.titles) << c.name;
    EXPECT_EQ(IPodFixture::DatabasePlaylists(root), c.playlists) << c.name;
    EXPECT_EQ(Titles(music), c.titles) << c.name << ": the objects agree with the device";
    ExpectNoOrphans(root, c.name);
    // The medium must let go of the iPod before its folder is deleted, and SetUp then builds the
    // same folder name anew.
    medium.reset();
    platform::RemoveTree(root);
    SetUp();  // a fresh iPod for the next case
  }
}

TEST_F(BatchTest, DeviceGoneInsideABatchAsksForRollback) {
  ASSERT_TRUE(device->BeginUpdate());
  ASSERT_EQ(music->AddFile(U16(newFile).c_str()), kIPodOk);
  // The folder itself stays on the disk; it is just no longer listed. That lets the test play a
  // pulled device and still look at its files afterwards.
  fixture.SetFolders({});
  medium->Rescan();
  EXPECT_EQ(medium->GetDeviceCount(), 0u);
  // A code of its own, different from a plain refusal: it tells the caller that the batch can't go
  // on and has to be rolled back.
  EXPECT_EQ(music->AddFile(U16(newFile).c_str()), kIPodRollback);
  EXPECT_FALSE(device->CommitUpdate());
  // Rollback has to work on a device that is gone, as long as its files can be reached, or the
  // copy made by the first AddFile would remain.
  device->RollbackUpdate();
  EXPECT_EQ(IPodFixture::DatabaseTitles(root), std::vector<std::string>({"Old1", "Old2"}));
  ExpectNoOrphans(root, "the copied file went with the rollback");
}

TEST_F(BatchTest, PlaylistCallsOutsideABatchCommitOnTheirOwn) {
  IPodListEntry* entry = nullptr;
  ASSERT_EQ(device->CreatePlaylist(u"New Playlist 1", &entry, 0), kIPodOk);
  ASSERT_NE(entry, nullptr);
  // Read straight from the database file: with no batch open, the call has written its change by
  // the time it returns.
  EXPECT_EQ(IPodFixture::DatabasePlaylists(root), std::vector<std::string>({"Old list", "New Playlist 1"}));
  ASSERT_EQ(device->GetPlaylistCount(), 2u);
  EXPECT_EQ(device->GetPlaylist(1), entry);
  IPodContainer* created = device->GetContainer(entry->GetId(), false);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(device->AddTrackToPlaylist(music->GetTrackKey(1), created, 0), kIPodOk);
  // Adding a track a second time counts as success and changes nothing, as the single title in the
  // next check shows.
  EXPECT_EQ(device->AddTrackToPlaylist(music->GetTrackKey(1), created, 0), kIPodOk) << "already there";
  EXPECT_EQ(Titles(created), std::vector<std::string>({"Old2"}));
  ASSERT_EQ(device->RenamePlaylist(created, u"Renamed \u00e9", 0), kIPodOk);
  EXPECT_EQ(IPodFixture::DatabasePlaylists(root), std::vector<std::string>({"Old list", "Renamed \xC3\xA9"}));
  // A name made of blanks alone is refused just like the empty one below.
  EXPECT_EQ(device->RenamePlaylist(created, u"   ", 0), kIPodBadArgument);
  EXPECT_EQ(device->RenamePlaylist(music, u"x", 0), kIPodBadArgument) << "a category is no playlist";
  EXPECT_EQ(device->CreatePlaylist(u"", nullptr, 0), kIPodBadArgument);
  ASSERT_EQ(device->DeletePlaylist(created, 0), kIPodOk);
  EXPECT_EQ(IPodFixture::DatabasePlaylists(root), std::vector<std::string>({"Old list"}));
  // The entry is asked for its id after its playlist was deleted, so entries have to stay valid
  // just as containers do.
  EXPECT_EQ(device->GetContainer(entry->GetId(), false), nullptr);
  EXPECT_EQ(device->DeletePlaylist(created, 0), kIPodBadArgument) << "already deleted";
  EXPECT_EQ(created->GetTrackCount(), 0u) << "a deleted playlist's object still answers";
  // Another device's container is refused.
  std::string otherRoot = fixture.MakeIPod("other");
  // Built directly, without a medium. Its container check must go by owner, because a playlist of
  // the first device could otherwise be mistaken for one of its own.
  VaultDevice other(otherRoot, "");
  EXPECT_EQ(other.DeletePlaylist(PlaylistContainer(device, 0), 0), kIPodBadArgument);
}

// The members of a playlist as written, read back by libgpod.
std::vector<std::string> WrittenMembers(const std::string& root, const char* name) {
  // Parses the file anew, so it shows what was written and not what the objects hold. A database
  // that doesn't parse and a playlist that doesn't exist both give an empty list.
  std::vector<std::string> titles;
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  if (db == nullptr) return titles;
  if (Itdb_Playlist* playlist = itdb_playlist_by_name(db, const_cast<gchar*>(name)))
    for (GList* item = playlist->members; item; item = item->next)
      titles.push_back(static_cast<Itdb_Track*>(item->data)->title);
  itdb_free(db);
  return titles;
}

// Many adds in one batch go to the end of the list, once each, also around other changes.
TEST_F(BatchTest, TracksAddedOneByOneEndTheListOnceEach) {
  // Keys taken before the batch are used to the end of the test, across the commit and its
  // re-read.
  const std::uint32_t one = music->GetTrackKey(0), two = music->GetTrackKey(1);
  ASSERT_TRUE(device->BeginUpdate());
  IPodListEntry* entry = nullptr;
  ASSERT_EQ(device->CreatePlaylist(u"Many", &entry, 0), kIPodOk);
  IPodContainer* many = device->GetContainer(entry->GetId(), false);
  ASSERT_NE(many, nullptr);
  struct Step {
    std::function<std::uint8_t()> change;
    std::vector<std::string> titles;
  };
  // The steps build on each other and can't be reordered. From Old2 the list grows to Old2, Old1;
  // adding Old2 again changes nothing. After Old2 is removed, adding it puts it behind Old1 and
  // not at its former place. Emptying the list and adding once more shows that a removed track
  // isn't remembered as present.
  const Step steps[] = {
      {[&] { return device->AddTrackToPlaylist(two, many, 0); }, {"Old2"}},
      {[&] { return device->AddTrackToPlaylist(one, many, 0); }, {"Old2", "Old1"}},
      {[&] { return device->AddTrackToPlaylist(two, many, 0); }, {"Old2", "Old1"}},  // already there
      {[&] { return many->RemoveTrack(two); }, {"Old1"}},
      {[&] { return device->AddTrackToPlaylist(two, many, 0); }, {"Old1", "Old2"}},
      {[&] { return device->AddTrackToPlaylist(one, many, 0); }, {"Old1", "Old2"}},
      {[&] { return many->RemoveTrack(one); }, {"Old2"}},
      {[&] { return many->RemoveTrack(two); }, {}},
      {[&] { return device->AddTrackToPlaylist(one, many, 0); }, {"Old1"}},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(step.change(), kIPodOk);
    EXPECT_EQ(Titles(many), step.titles);
  }
  // Old2 is already in this list from SetUp, so the batch has to notice members that were there
  // before it began.
  EXPECT_EQ(device->AddTrackToPlaylist(two, PlaylistContainer(device, 0), 0), kIPodOk);
  ASSERT_TRUE(device->CommitUpdate());
  EXPECT_EQ(WrittenMembers(root, "Many"), std::vector<std::string>({"Old1"}));
  EXPECT_EQ(WrittenMembers(root, "Old list"), std::vector<std::string>({"Old1", "Old2"}));
  // Outside a batch each add is written at once, after the re-read too.
  EXPECT_EQ(device->AddTrackToPlaylist(two, many, 0), kIPodOk);
  // Old1 is in the list from the commit, so just Old2 was new and the order becomes Old1, Old2.
  EXPECT_EQ(device->AddTrackToPlaylist(one, many, 0), kIPodOk);
  EXPECT_EQ(WrittenMembers(root, "Many"), std::vector<std::string>({"Old1", "Old2"}));
}

TEST_F(BatchTest, AddFileRefusesWhatTheListDoesNotTake) {
  std::string picture = fixture.MakePicture("pic.png");
  std::string empty = fixture.folder() + "empty.mp3";
  WriteFile(empty, "");
  struct Case {
    const char* name;
    IPodContainer* list;
    std::string path;
    std::uint8_t expected;
    bool supported;
  };
  // The two calls look at different things. IsSupportedFile already says no to a missing file, a
  // folder or a wrong type, but yes to an empty mp3; AddFile then refuses that one. A path without
  // a regular file gives kIPodNotFound, a file the list can't take gives kIPodRefused.
  const Case cases[] = {
      {"mp3 into music", music, newFile, kIPodOk, true},
      {"picture into music", music, picture, kIPodRefused, false},
      {"mp3 into photos", Category(device, kIPodKindPhoto), newFile, kIPodRefused, false},
      {"missing file", music, fixture.folder() + "missing.mp3", kIPodNotFound, false},
      {"empty file", music, empty, kIPodRefused, true},
      {"a folder", music, fixture.folder(), kIPodNotFound, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.list->IsSupportedFile(U16(c.path).c_str()), c.supported) << c.name;
    EXPECT_EQ(c.list->AddFile(U16(c.path).c_str()), c.expected) << c.name;
  }
  // A refused file must leave no partial copy in the music folders.
  ExpectNoOrphans(root, "after refusals");
  EXPECT_EQ(IPodFixture::DatabaseTitles(root).size(), 3u) << "the one good add committed on its own";
  char16_t filter[kIPodTextCapacity] = {};
  music->GetFileFilter(filter, kIPodTextCapacity);
  std::string text = platform::Utf16ToUtf8(filter);
  // The filter is a label followed by "|" and its patterns separated by ";", so this finds mp3 as
  // the first pattern of a group.
  EXPECT_NE(text.find("|*.mp3;"), std::string::npos) << text;
}

TEST_F(BatchTest, PhotosAddAndRemoveInBatches) {
  IPodContainer* photos = Category(device, kIPodKindPhoto);
  ASSERT_NE(photos, nullptr);
  std::string picture = fixture.MakePicture("pic.jpg");
  ASSERT_TRUE(photos->IsSupportedFile(U16(picture).c_str()));
  ASSERT_EQ(photos->AddFile(U16(picture).c_str()), kIPodOk);
  ASSERT_EQ(photos->GetTrackCount(), 1u);
  std::uint32_t key = photos->GetTrackKey(0);
  // Written and read back: the photo keeps its key.
  ASSERT_TRUE(device->BeginUpdate());
  // Nothing was changed in this batch; the rollback is used because it reads the databases from
  // the device again.
  device->RollbackUpdate();
  ASSERT_EQ(photos->GetTrackCount(), 1u);
  EXPECT_EQ(photos->GetTrackKey(0), key);
  std::string exportFolder = fixture.folder() + "pics/";
  mkdir(exportFolder.c_str(), 0755);
  EXPECT_EQ(photos->ExportTrack(U16(exportFolder).c_str(), key), kIPodOk);
  // The photo is exported under a name made from its key, and as a bmp although a jpg went in.
  EXPECT_EQ(FilesIn(exportFolder), std::vector<std::string>({"Photo " + std::to_string(key) + ".bmp"}));
  ASSERT_EQ(photos->RemoveTrack(key), kIPodOk);
  EXPECT_EQ(photos->GetTrackCount(), 0u);
}

// ---- exports ----

TEST_F(TrackVaultTest, ExportWithHostileTitlesStaysInTheFolderAndNeverOverwrites) {
  std::string root = fixture.MakeIPod("pod");
  fixture.SetFolders({root});
  VaultMedium medium(FoldersOnly());
  medium.Start();
  IPodDevice* device = medium.GetDevice(0);
  IPodContainer* music = Category(device, kIPodKindMusic);
  // Path pieces, empty and unprintable names, one above the length limit and one that occurs
  // twice. The last two meet the "Song.mp3" placed in the folder below.
  const std::vector<std::string> titles = {"../../escape",        "a/b",  "..",  "", "\x01\x02",
                                           std::string(300, 'L'), "Song", "Song"};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    std::string file =
        fixture.MakeAudio("in" + std::to_string(i) + ".mp3", titles[i], "../../Artist", "/abs");
    ASSERT_EQ(music->AddFile(U16(file).c_str()), kIPodOk) << i;
  }
  // Titles that come back empty fall back to the file's name; force the hostile ones through
  // the track itself by checking what the device holds.
  std::string out = fixture.folder() + "out/";
  mkdir(out.c_str(), 0755);
  WriteFile(out + "Song.mp3", "precious");
  for (std::uint32_t i = 0; i < music->GetTrackCount(); ++i)
    EXPECT_EQ(music->ExportTrack(U16(out).c_str(), music->GetTrackKey(i)), kIPodOk) << i;
  EXPECT_EQ(ReadFile(out + "Song.mp3"), "precious") << "an existing file is never overwritten";
  std::vector<std::string> names = FilesIn(out);
  // Eight exports and the file that was there before make nine. A lower number would mean that two
  // exports shared a name or that one landed somewhere else.
  EXPECT_EQ(names.size(), titles.size() + 1);
  for (const std::string& name : names) {
    struct stat info;
    // lstat doesn't follow links, so a symbolic link fails the regular-file check even when it
    // points to a regular file.
    ASSERT_EQ(lstat((out + name).c_str(), &info), 0) << name;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    EXPECT_NE(name[0], '.') << name;
    EXPECT_EQ(name.find('/'), std::string::npos);
    // The limit holds for the name itself; the 10 bytes leave room for what is appended, such as "
    // (2).mp3" with 8.
    EXPECT_LE(name.size(), trackvault::kMaxNameBytes + 10);
  }
  EXPECT_TRUE(FilesIn(fixture.folder() + "escape.mp3").empty());
  EXPECT_NE(std::find(names.begin(), names.end(), "Song (2).mp3"), names.end());
  // The name on disk takes the plain form, so the two tracks called Song get the numbers 2 and 3.
  EXPECT_NE(std::find(names.begin(), names.end(), "Song (3).mp3"), names.end());

  // For the music library: artist and album folders, cleaned, inside the folder; a planted
  // link in place of a folder is refused.
  std::string library = fixture.folder() + "library/";
  mkdir(library.c_str(), 0755);
  ASSERT_TRUE(device->BeginITunesExport());
  // Position 6 is the first "Song", whose folders come from its artist and album tags.
  EXPECT_EQ(device->ExportForITunes(U16(library).c_str(), music->GetTrackKey(6)), kIPodOk);
  device->EndITunesExport();
  // "../../Artist" turns into ".._.._Artist" and loses its leading dots; in the same way "/abs"
  // becomes "_abs".
  EXPECT_EQ(FilesIn(library), std::vector<std::string>({"_.._Artist"}));
  EXPECT_EQ(FilesIn(library + "_.._Artist"), std::vector<std::string>({"_abs"}));
  EXPECT_EQ(FilesIn(library + "_.._Artist/_abs"), std::vector<std::string>({"Song.mp3"}));
  std::string trap = fixture.folder() + "trap/";
  mkdir(trap.c_str(), 0755);
  std::string planted = fixture.folder() + "planted/";
  mkdir(planted.c_str(), 0755);
  // The link has exactly the name that the artist's folder would get, so the export meets it on
  // its way.
  ASSERT_EQ(symlink(trap.c_str(), (planted + "_.._Artist").c_str()), 0);
  EXPECT_NE(device->ExportForITunes(U16(planted).c_str(), music->GetTrackKey(6)), kIPodOk);
  EXPECT_TRUE(FilesIn(trap).empty());
  // The target folder has to exist; it isn't created for the caller.
  EXPECT_EQ(music->ExportTrack(U16(fixture.folder() + "no such folder/").c_str(), music->GetTrackKey(0)),
            kIPodNotFound);
  EXPECT_EQ(music->ExportTrack(U16(out).c_str(), 4242), kIPodBadArgument);
}

// ---- database backup and restore ----

TEST_F(TrackVaultTest, BackupAndRestoreOfGoodAndCorruptFiles) {
  std::string root = fixture.MakeIPod("pod");
  fixture.AddTracksWithLibgpod(root, {fixture.MakeAudio("A.mp3", "a"), fixture.MakeAudio("B.mp3", "b")}, "L");
  fixture.SetFolders({root});
  VaultMedium medium(FoldersOnly());
  medium.Start();
  IPodDevice* device = medium.GetDevice(0);
  IPodContainer* music = Category(device, kIPodKindMusic);
  std::uint32_t keyB = music->GetTrackKey(1);
  const std::string database = root + "iPod_Control/iTunes/iTunesDB";
  std::string backup = fixture.folder() + "itunesdb";
  ASSERT_TRUE(device->BackupDatabase(U16(backup).c_str()));
  EXPECT_EQ(ReadFile(backup), ReadFile(database));
  EXPECT_FALSE(device->BackupDatabase(U16(fixture.folder() + "no/such/dir/x").c_str()));

  // Makes the device differ from the backup, so a restore has something visible to bring back.
  ASSERT_EQ(device->DeletePlaylist(PlaylistContainer(device, 0), 0), kIPodOk);
  const std::string changed = ReadFile(database);

  struct Case {
    const char* name;
    std::string content;
  };
  // The third case starts like a real database and ends after 40 bytes, so looking at the
  // beginning of the file isn't enough to accept it.
  const Case corrupt[] = {
      {"garbage", "garbage"}, {"empty", ""}, {"cut short", ReadFile(backup).substr(0, 40)}};
  RecordingListener listener;
  device->AddListener(&listener);
  for (const Case& c : corrupt) {
    std::string file = fixture.folder() + "corrupt";
    WriteFile(file, c.content);
    EXPECT_FALSE(device->RestoreDatabase(U16(file).c_str())) << c.name;
    EXPECT_EQ(ReadFile(database), changed) << c.name << ": the device's database is untouched";
  }
  EXPECT_FALSE(device->RestoreDatabase(U16(fixture.folder() + "missing").c_str()));
  // One listener watched all the failed attempts, and none of them may raise an event.
  EXPECT_TRUE(listener.events.empty());

  ASSERT_TRUE(device->RestoreDatabase(U16(backup).c_str()));
  EXPECT_EQ(listener.events, std::vector<int>({3}));
  // An unreadable file gives an empty list, and two empty lists would be equal; this keeps the
  // next comparison meaningful.
  EXPECT_FALSE(ContentOfFile(backup).empty());
  // Compares titles and names instead of bytes, because the restored file is written anew and
  // needn't match the backup byte for byte.
  EXPECT_EQ(ContentOfFile(database), ContentOfFile(backup)) << "written again by libgpod, for this device";
  EXPECT_EQ(device->GetPlaylistCount(), 1u);
  EXPECT_EQ(music->GetTrackKey(1), keyB) << "keys survive the restore";
  device->RemoveListener(&listener);
}

TEST_F(TrackVaultTest, AutoBackupKeepsTheOldDatabaseInTheWorkFolder) {
  std::string root = fixture.MakeIPod("pod");
  fixture.SetFolders({root});
  VaultMedium medium(FoldersOnly());
  medium.Start();
  IPodDevice* device = medium.GetDevice(0);
  std::string work = fixture.folder() + "app/";
  mkdir(work.c_str(), 0755);
  device->SetWorkFolder(U16(work).c_str());
  EXPECT_TRUE(device->GetAutoBackup());
  // Taken before the change, since the backup has to hold the database as it was before the write.
  const std::string before = ReadFile(root + "iPod_Control/iTunes/iTunesDB");
  ASSERT_EQ(device->CreatePlaylist(u"P", nullptr, 0), kIPodOk);
  std::vector<std::string> backups = BackupsIn(work + "backup");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(ReadFile(work + "backup/" + backups[0]), before);
  device->SetAutoBackup(false);
  EXPECT_FALSE(device->GetAutoBackup());
  // Kept by content: a later backup could reuse the same file name, so the name alone would not
  // show that nothing was written.
  const std::string kept = ReadFile(work + "backup/" + backups[0]);
  ASSERT_EQ(device->CreatePlaylist(u"Q", nullptr, 0), kIPodOk);
  EXPECT_EQ(ReadFile(work + "backup/" + backups[0]), kept) << "no backup while switched off";

  // The switch is kept per device: the same iPod seen again starts with it off.
  VaultDevice again(root, "");
  // The stored switch is found through the work folder, so a new device object reports the
  // default, on, until that folder is set.
  EXPECT_TRUE(again.GetAutoBackup());
  again.SetWorkFolder(U16(work).c_str());
  EXPECT_FALSE(again.GetAutoBackup());
  again.SetAutoBackup(true);
  // A third object shows that switching back on is stored as well, and not just the change to off.
  VaultDevice third(root, "");
  third.SetWorkFolder(U16(work).c_str());
  EXPECT_TRUE(third.GetAutoBackup());
}

// ---- threads ----

TEST_F(TrackVaultTest, WorkerAndMainThreadCallInAtOnce) {
  std::string root = fixture.MakeIPod("pod");
  fixture.SetFolders({root});
  VaultMedium medium(FoldersOnly());
  medium.Start();
  IPodDevice* device = medium.GetDevice(0);
  IPodContainer* music = Category(device, kIPodKindMusic);
  std::vector<std::string> files;
  for (int i = 0; i < 6; ++i) files.push_back(fixture.MakeAudio("w" + std::to_string(i) + ".mp3", "W"));
  // Set as the worker's last step, after the commit, and atomic because the main thread reads it
  // without a lock.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    ASSERT_TRUE(device->BeginUpdate());
    for (const std::string& file : files) EXPECT_EQ(music->AddFile(U16(file).c_str()), kIPodOk);
    EXPECT_TRUE(device->CommitUpdate());
    done = true;
  });
  // The main thread keeps reading, as the window paints its list meanwhile.
  while (!done) {
    // The count, the key and the track are three separate calls, and the worker may change the
    // list between them.
    for (std::uint32_t i = 0; i < music->GetTrackCount(); ++i) {
      IPodTrack* track = music->GetTrack(music->GetTrackKey(i));
      // The title itself doesn't matter here; the call is made so that reading text overlaps with
      // the worker's changes.
      if (track != nullptr) Text(track, &IPodTrack::GetTitle);
    }
    device->GetInfo()->GetFreeSize();
  }
  // After the join nothing else touches the device, so the final count and the files can be
  // compared without a race.
  worker.join();
  EXPECT_EQ(music->GetTrackCount(), 6u);
  ExpectNoOrphans(root, "after the worker");
}

// ---- slot numbers ----

// Calls slot `index` of an object's table the way a caller built elsewhere does.
template <class Result, class Object, class... Args>
Result CallSlot(Object* object, int index, Args... args) {
  // An object with virtual methods begins with a pointer to its table; the entry is called as a
  // plain function with the object as first argument. The argument types are deduced from the
  // call, so pass them exactly as the method declares them, for example std::uint32_t{0} and not
  // 0.
  void** table = *reinterpret_cast<void***>(object);
  return reinterpret_cast<Result (*)(Object*, Args...)>(table[index])(object, args...);
}

// The numbers below are part of the binary interface. A virtual method inserted or moved in one of
// these interfaces shifts the slots behind it, and callers built earlier would then call the wrong
// method.
TEST_F(TrackVaultTest, SlotsSitWhereTheCallersLookForThem) {
  std::string root = fixture.MakeIPod("slots", "Slot iPod");
  fixture.AddTracksWithLibgpod(root, {fixture.MakeAudio("S.mp3", "s")}, "List");
  fixture.SetFolders({root});
  VaultMedium medium(FoldersOnly());
  medium.Start();
  // The slots are numbered for the interface, so the pointer is converted to it first; the table
  // found through the implementing class need not be the same.
  IPodMedium* asMedium = &medium;
  EXPECT_EQ(CallSlot<std::uint32_t>(asMedium, 8), 1u);
  IPodDevice* device = CallSlot<IPodDevice*>(asMedium, 10, std::uint32_t{0});
  ASSERT_EQ(device, medium.GetDevice(0));

  char16_t name[kIPodTextCapacity] = {};
  CallSlot<void>(device, 22, name, kIPodTextCapacity);
  EXPECT_EQ(platform::Utf16ToUtf8(name), "Slot iPod");
  EXPECT_EQ(CallSlot<std::uint32_t>(device, 10), device->GetCategoryCount());
  EXPECT_EQ(CallSlot<std::uint32_t>(device, 12), 1u);
  IPodListEntry* entry = CallSlot<IPodListEntry*>(device, 13, std::uint32_t{0});
  EXPECT_EQ(CallSlot<std::uint64_t>(entry, 2), entry->GetId());
  IPodContainer* list = CallSlot<IPodContainer*>(device, 14, entry->GetId(), std::uint8_t{0});
  ASSERT_EQ(list, PlaylistContainer(device, 0));
  EXPECT_EQ(CallSlot<std::uint32_t>(list, 4), 1u);
  EXPECT_EQ(CallSlot<std::uint8_t>(list, 5), 0);
  // The same kind number for playlists that the ordinary call to GetKind gives.
  EXPECT_EQ(CallSlot<std::uint32_t>(list, 6), 5u);
  std::uint32_t key = CallSlot<std::uint32_t>(list, 3, std::uint32_t{0});
  IPodTrack* track = CallSlot<IPodTrack*>(list, 8, key);
  EXPECT_EQ(CallSlot<std::uint32_t>(track, 1), key);
  EXPECT_EQ(CallSlot<std::uint32_t>(track, 8), track->GetDuration());
  IPodDeviceInfo* info = CallSlot<IPodDeviceInfo*>(device, 23);
  EXPECT_EQ(CallSlot<std::int8_t>(info, 6), 16);
  EXPECT_EQ(CallSlot<std::uint8_t>(info, 31), 1);
  EXPECT_DOUBLE_EQ(CallSlot<double>(info, 8), 30.0);
  // The order matters: slot 38 answers 1 just because slot 37 has opened a batch before it.
  EXPECT_EQ(CallSlot<std::uint8_t>(device, 37), 1) << "BeginUpdate";
  EXPECT_EQ(CallSlot<std::uint8_t>(device, 38), 1) << "CommitUpdate";
  EXPECT_EQ(CallSlot<std::uint8_t>(device, 41), 1) << "BeginITunesExport";
  CallSlot<void>(device, 43);
  std::uint32_t unused = 0;
  EXPECT_EQ(CallSlot<std::uint32_t>(device, 17, &unused), 1u) << "GetFileCount";
}

// ---- the library as the application loads it ----

TEST_F(TrackVaultTest, BundleLibraryExportsItsEntryPoints) {
  std::string root = fixture.MakeIPod("pod", "Bundle iPod");
  fixture.SetFolders({root});
  void* library = platform::LoadLibrary(std::string(SUITE_BUNDLE_DIR) + "/TrackVault.so");
  ASSERT_NE(library, nullptr) << platform::LastLoadError();
  auto initialize =
      reinterpret_cast<InitializeTrackVaultFn>(platform::GetProcAddress(library, "Initialize_TrackVault"));
  auto uninitialize = reinterpret_cast<UninitializeTrackVaultFn>(
      platform::GetProcAddress(library, "Uninitialize_TrackVault"));
  auto getMedium = reinterpret_cast<GetIPodMedium2Fn>(platform::GetProcAddress(library, "GetIPodMedium2"));
  auto setDispatcher = reinterpret_cast<SetEventDispatcherTrackVaultFn>(
      platform::GetProcAddress(library, "SetEventDispatcher_TrackVault"));
  auto rescan = reinterpret_cast<RescanDevicesTrackVaultFn>(
      platform::GetProcAddress(library, "RescanDevices_TrackVault"));
  // A name that isn't exported comes back as null, and calling it would crash, so all five are
  // checked before the first use.
  ASSERT_TRUE(initialize && uninitialize && getMedium && setDispatcher && rescan);
  EXPECT_EQ(getMedium(), nullptr);
  QueueDispatcher dispatcher;
  // Set before the library starts, so events from its very first scan already go to this queue.
  setDispatcher(&QueueDispatcher::Dispatch, &dispatcher);
  initialize();
  IPodMedium* medium = getMedium();
  ASSERT_NE(medium, nullptr);
  // At least one, not exactly one: the library uses its own options here, so an iPod attached to
  // the machine may be listed too. The test therefore looks for its device by name.
  ASSERT_GE(medium->GetDeviceCount(), 1u);
  bool found = false;
  for (std::uint32_t i = 0; i < medium->GetDeviceCount(); ++i)
    found = found || Text(medium->GetDevice(i), &IPodDevice::GetName) == "Bundle iPod";
  EXPECT_TRUE(found);
  RecordingListener listener;
  medium->AddListener(&listener);
  fixture.SetFolders({});
  rescan();
  EXPECT_TRUE(listener.events.empty()) << "events wait for the host's main thread";
  dispatcher.RunAll();
  EXPECT_EQ(listener.events, std::vector<int>({2, 3}));
  // The listener has to go while the medium still exists, as uninitialize takes the medium away.
  medium->RemoveListener(&listener);
  uninitialize();
  EXPECT_EQ(getMedium(), nullptr);
  setDispatcher(nullptr, nullptr);
  // Entries still queued hold pointers to functions inside the library, so they must run before it
  // is unloaded. The dispatcher is cleared first so that no new ones arrive.
  dispatcher.RunAll();
  platform::FreeLibrary(library);
}

}  // namespace
