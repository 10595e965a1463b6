/*
 * Runs DoProgress jobs against iPod folders built on disk and checks the counts reported, the
 * order of notifications and what ends up in the databases and folders. WorkerTest builds an iPod
 * with ten songs and starts a VaultMedium over it; a test then creates a DoProgress, attaches a
 * progress sink and calls one job method. RecordingProgress is a sink without a window that logs
 * each callback and can disturb the job from inside one. WindowTest uses the real TProgressForm1
 * instead and hooks into the worker's synchronizer to look at the form between notifications.
 * Sinks must be attached before the job method is called, and a device's pointers must be fetched
 * again after the medium is restarted.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "courier/jobs/helpers/job_environment.h"
#include "courier/jobs/transfer/do_progress.h"
#include "courier/jobs/transfer/i_progress.h"
#include "courier/jobs/transfer/progress_form.h"
#include "courier/jobs/transfer/progress_task.h"
#include "outside/trackvault/device_space.h"
#include "outside/trackvault/vault_medium.h"
#include "platform/text.h"
#include "plug/track_vault.h"
#include "skin/skin_animation.h"
#include "skin/ss_button.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/skin_clicks.h"
#include "tests/trackvault/ipod_fixture.h"
#include "ui/application.h"
#include "ui/main_thread.h"
#include "ui/message_box.h"
#include "ui/modal_result.h"
#include "ui/shift_state.h"

namespace fs = std::filesystem;

namespace {

// Serves as application title and data folder name, and the stop question's caption is compared
// with it, so all three change together.
constexpr const char* kProduct = "Corvana ClipMorph";

std::u16string U16(const std::string& text) { return platform::Utf8ToUtf16(text); }

// GoogleTest runs SetUp once before the first test and TearDown after the last, so the job
// environment set here is shared by the whole process; a test that changes it has to put it back.
class AppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ui::Application::Initialize();
    ui::Application::SetTitle(kProduct);
    // The trailing slash matters: the data folder is made by plain concatenation onto this string.
    const std::u16string appFolder = U16(std::string(SUITE_BUNDLE_DIR) + "/");
    SetJobEnvironment({appFolder, appFolder + u"sys/soft/" + U16(kProduct) + u"/", u"", U16(kProduct)});
  }
  void TearDown() override { SetJobEnvironment({}); }
};

// The initializer registers the environment before main runs; GoogleTest takes ownership of the
// object, so nothing here deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Without a mount table or mount watching, the set of devices changes only when a test calls
// SetFolders and then restarts or rescans the medium.
trackvault::MediumOptions FoldersOnly() {
  trackvault::MediumOptions options;
  options.mountTable.clear();
  options.watchMounts = false;
  return options;
}

// Returns paths relative to the folder, regular files only, so an empty subfolder leaves no trace
// in the result. A folder that does not exist gives an empty list instead of an exception.
std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
  // Directory iteration has no fixed order, so the list is sorted to be comparable. The order is
  // by character: "Song01 (2).mp3" comes before "Song01.mp3" because a space sorts before a dot.
  std::sort(files.begin(), files.end());
  return files;
}

using testsupport::WriteFile;

// A progress sink without a window: records what the worker reports, runs the job on the
// worker's thread at once and waits for it, and can stop, pause or fail at a given item.
class RecordingProgress : public IProgress {
 public:
  // Leaves the worker holding a pointer and a callback into this object. Declaring the sink after
  // its worker is fine because RunModal has waited for the thread by the time either is destroyed.
  explicit RecordingProgress(DoProgress& worker) : worker_(worker) {
    worker.SetProgress(this);
    // Calls each notification directly on the worker's thread, so no main-thread loop is needed
    // and an exception thrown by a callback goes straight back into the worker.
    worker.SetSynchronizer([](const std::function<void()>& fn) { fn(); });
    // Stands in for the real waiting. With pauseWaits = 2 the first call counts 2 down to 1 and
    // stays paused, the second reaches 0 and ends the pause, which leaves exactly two "wait"
    // events.
    worker.SetPauseWait([this] {
      events.push_back("wait");
      if (--pauseChecks_ <= 0) paused_ = false;
    });
  }

  void OnBegin() override { events.push_back("begin"); }
  void OnItem(const ProgressTask& task) override {
    ++items_;
    // Logged before onItem runs, so an item whose callback throws or unplugs the device still
    // appears in the events.
    events.push_back("item " + platform::Utf16ToUtf8(task.text));
    // Items are counted from 1, so the default pauseAtItem of 0 never matches and the job is not
    // paused.
    if (items_ == pauseAtItem) paused_ = true, pauseChecks_ = pauseWaits;
    if (onItem) onItem(items_);
  }
  void OnSync() override {
    events.push_back("sync");
    if (onSync) onSync();
  }
  void OnRollback() override { events.push_back("rollback"); }
  void OnEnd() override { events.push_back("end"); }
  std::uint8_t IsStopped() override { return stopped; }
  std::uint8_t IsPaused() override { return paused_; }
  // The count is signed, so a negative one takes items back out of the total; the tests look only
  // at the sums left when the job is over.
  void AddSucceeded(std::int32_t count) override { succeeded += count; }
  void AddFailed(std::int32_t count) override { failed += count; }
  // Takes the place of the dialog's modal loop: it lets the worker's thread go and blocks until it
  // has finished. That is why tests can read events and counters afterwards without a lock.
  int RunModal() override {
    worker_.Resume();
    worker_.WaitFor();
    return ui::mrOk;
  }

  // Whatever was neither done nor failed counts as cancelled: ten items with three deleted and
  // none failed give 10 - 3 - 0 = 7.
  int Cancelled() const { return worker_.ItemCount() - succeeded - failed; }

  // Notifications in the order they arrived. Written on the worker's thread, so read it only after
  // the job method has returned.
  std::vector<std::string> events;
  int succeeded = 0, failed = 0;
  // Polled by the worker through IsStopped; set it from onItem to stop a job at a known item.
  bool stopped = false;
  // Pause once the pauseAtItem-th item has been announced, for pauseWaits waits.
  int pauseAtItem = 0, pauseWaits = 0;
  // Runs inside the announcement, before the item is worked on, with the item's number starting at
  // 1.
  std::function<void(int item)> onItem;
  // Runs inside the sync notice, which comes after the last item and before the batch is
  // committed.
  std::function<void()> onSync;

 private:
  DoProgress& worker_;
  int items_ = 0;
  bool paused_ = false;
  // Waits left in the current pause; reloaded from pauseWaits when the chosen item is announced.
  int pauseChecks_ = 0;
};

// One iPod with ten tracks "Song01" ... "Song10" in its music list and in "Mix".
class WorkerTest : public ::testing::Test {
 protected:
  // The order is fixed: the tone has to exist before the songs are copied from it, and the folders
  // have to be set before the medium starts and looks for devices.
  void SetUp() override {
    // Untitled, so a copy of it is named after its file, as the device names it.
    tone = ipods.MakeAudio("tone.mp3", "");
    root = MakeIPodWithSongs("pod", "First iPod", 10);
    ipods.SetFolders({root});
    StartMedium();
  }

  // Makes an iPod folder and gives it `count` copies of the tone, put into its database by libgpod
  // rather than by the code under test. Returns the iPod's root folder.
  std::string MakeIPodWithSongs(const std::string& name, const std::string& ipodName, int count) {
    std::string podRoot = ipods.MakeIPod(name, ipodName);
    std::vector<std::string> files;
    for (int i = 1; i <= count; ++i) {
      char file[32];
      // Two digits keep the names in numeric order when sorted as text, so "Song02" comes before
      // "Song10".
      std::snprintf(file, sizeof file, "Song%02d.mp3", i);
      const std::string from = ipods.folder() + name + "-songs/";
      fs::create_directories(from);
      const std::string path = from + file;
      fs::copy_file(tone, path);
      files.push_back(path);
    }
    // With a count of 0 the iPod gets neither tracks nor the "Mix" playlist.
    if (count > 0) ipods.AddTracksWithLibgpod(podRoot, files, "Mix");
    return podRoot;
  }

  // Sets medium, device and music afresh, so pointers taken from an earlier medium must not be
  // used afterwards. Callers that restart reset `medium` first; otherwise the new one would be
  // built while the old one still exists.
  void StartMedium() {
    medium = std::make_unique<trackvault::VaultMedium>(FoldersOnly());
    medium->Start();
    device = medium->GetDevice(0);
    // A failed ASSERT returns from this helper only and the caller carries on, which is why
    // StartWithSecondIPod tests `device` again.
    ASSERT_NE(device, nullptr);
    // Here `true` goes with a kind constant; where a playlist entry's id is passed, the flag is
    // `false`.
    music = device->GetContainer(kIPodKindMusic, true);
    ASSERT_NE(music, nullptr);
  }

  // The device's tracks as items, the way the main window makes them from the list.
  ProgressTaskList TrackItems(IPodContainer* container, std::size_t count = 100) {
    // The key identifies the track for the worker and the title is only the text shown. The
    // default limit of 100 takes the whole ten-song list; smaller limits take the first tracks in
    // list order.
    ProgressTaskList items;
    for (std::uint32_t i = 0; i < container->GetTrackCount() && items.size() < count; ++i) {
      const std::uint32_t key = container->GetTrackKey(i);
      items.push_back({key, U16(Text(container->GetTrack(key), &IPodTrack::GetTitle))});
    }
    return items;
  }

  // Indexes follow the device's playlist order: "Mix" is 0 and a playlist created by a test comes
  // after it. Gives null when there is no such entry.
  IPodContainer* Playlist(IPodDevice* of, std::uint32_t index) {
    IPodListEntry* entry = of->GetPlaylist(index);
    return entry ? of->GetContainer(entry->GetId(), false) : nullptr;
  }

  // Adds an empty iPod "Second iPod" and starts the medium again over both; `device` and `music`
  // stay the first iPod's. The second iPod's device; none unless the medium finds both.
  IPodDevice* StartWithSecondIPod(std::string* folder) {
    *folder = MakeIPodWithSongs("pod2", "Second iPod", 0);
    // The medium is built again over both folders, since the running one was started with the
    // first iPod alone.
    ipods.SetFolders({root, *folder});
    medium.reset();
    StartMedium();
    if (!device || medium->GetDeviceCount() != 2u) return nullptr;
    IPodDevice* target = medium->GetDevice(1);
    // The order in which devices are found is not relied on: if the second iPod turns up at index
    // 0, the two pointers change places and `music` is fetched again from the right device.
    if (Text(target, &IPodDevice::GetName) != "Second iPod") {
      std::swap(device, target);
      music = device->GetContainer(kIPodKindMusic, true);
    }
    return target;
  }

  // Takes the device away, as unplugging does: its objects stay and answer failures.
  void Unplug() {
    // Only the medium's list of folders is emptied. The iPod's files stay on disk, so its database
    // can still be read after the job to prove that nothing was written.
    ipods.SetFolders({});
    medium->Rescan();
  }

  // The comparison works both ways: it catches a music file no database entry refers to and an
  // entry whose file is missing.
  void ExpectNoOrphans(const std::string& podRoot, const std::string& what) {
    EXPECT_EQ(IPodFixture::MusicFiles(podRoot), IPodFixture::DatabaseFiles(podRoot)) << what;
  }

  // Declared before `medium` so that it is destroyed after it; the medium goes away while the
  // fixture's folders still exist.
  IPodFixture ipods;
  std::string tone, root;
  std::unique_ptr<trackvault::VaultMedium> medium;
  // Plain pointers obtained from `medium`; StartMedium replaces both, and nothing here frees them.
  IPodDevice* device = nullptr;
  IPodContainer* music = nullptr;
};

// Both ends are included: Songs(4, 10) gives the seven titles left after the first three were
// deleted.
std::vector<std::string> Songs(int from, int to) {
  std::vector<std::string> titles;
  for (int i = from; i <= to; ++i) {
    char title[16];
    std::snprintf(title, sizeof title, "Song%02d", i);
    titles.push_back(title);
  }
  return titles;
}

// ---- the worker against real iPods ----

TEST_F(WorkerTest, AddFilesCountsEachRefusalAndCommitsTheRest) {
  const std::string empty = ipods.folder() + "empty.mp3";
  WriteFile(empty, "");
  const std::string text = ipods.folder() + "notes.txt";
  WriteFile(text, "not a song");
  // Opening a pipe that has no writer blocks the reader, so a worker that tried to read this one
  // would hang the test rather than fail it.
  const std::string pipe = ipods.folder() + "pipe.mp3";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string good1 = ipods.MakeAudio("new1.mp3", "New One");
  const std::string good2 = ipods.MakeAudio("new2.mp3", "New Two");
  struct Case {
    std::string path;
    const char* why;
  };
  const Case cases[] = {
      {good1, "a song"},
      {empty, "empty file: code 8"},
      {ipods.folder() + "missing.mp3", "missing file: code 8"},
      {ipods.folder(), "a folder: code 8"},
      {pipe, "a named pipe: code 8, never opened"},
      {text, "not accepted by the list: code 7"},
      {good2, "a song after the refusals"},
  };
  ProgressTaskList items;
  // A file on the PC has no track key, so the key is 0 and the text carries the full path.
  for (const Case& c : cases) items.push_back({0, U16(c.path)});

  DoProgress worker;
  RecordingProgress progress(worker);
  // The job returns the number of successes: 2 of the 7 items, while the 5 refusals count as
  // failed and do not stop the ones after them.
  EXPECT_EQ(worker.AddFiles(device, music, items), 2);
  EXPECT_EQ(worker.TaskKind(), DoProgress::kAddFiles);
  EXPECT_EQ(progress.succeeded, 2);
  EXPECT_EQ(progress.failed, 5);
  EXPECT_EQ(progress.Cancelled(), 0);
  // Refused files are announced like the others, and a refusal is not fatal: the job still goes
  // through sync to end without a rollback.
  std::vector<std::string> expected = {"begin"};
  for (const Case& c : cases) expected.push_back("item " + c.path);
  expected.insert(expected.end(), {"sync", "end"});
  EXPECT_EQ(progress.events, expected);
  std::vector<std::string> titles = Songs(1, 10);
  titles.insert(titles.end(), {"New One", "New Two"});
  EXPECT_EQ(IPodFixture::DatabaseTitles(root), titles) << "the batch was written";
  ExpectNoOrphans(root, "after the import");
  EXPECT_TRUE(fs::exists(empty) && fs::exists(text) && fs::exists(good1)) << "the PC files stay";
}

TEST_F(WorkerTest, AnEmptyJobStillOpensAndWritesItsBatch) {
  DoProgress worker;
  RecordingProgress progress(worker);
  ProgressTaskList none;
  EXPECT_EQ(worker.DeleteTracks(device, music, none), 0);
  EXPECT_EQ(progress.events, std::vector<std::string>({"begin", "sync", "end"}));
  EXPECT_EQ(progress.succeeded + progress.failed + progress.Cancelled(), 0);
  // Only one batch can be open at a time, so being able to open another shows that the job closed
  // its own. The rollback then discards this trial batch.
  EXPECT_TRUE(device->BeginUpdate()) << "the batch was closed";
  device->RollbackUpdate();
}

TEST_F(WorkerTest, AStopLeavesTheRestCancelledAndStillWritesTheBatch) {
  DoProgress worker;
  RecordingProgress progress(worker);
  // The stop comes while item 3 is being announced. That item is still deleted and the stop is
  // seen before item 4 is announced, so 3 are done and 10 - 3 = 7 are cancelled.
  progress.onItem = [&](int item) { progress.stopped = item == 3; };
  ProgressTaskList items = TrackItems(music);
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(worker.DeleteTracks(device, music, items), 3);
  EXPECT_EQ(progress.succeeded, 3);
  EXPECT_EQ(progress.failed, 0);
  EXPECT_EQ(progress.Cancelled(), 7);
  EXPECT_EQ(progress.events,
            std::vector<std::string>({"begin", "item Song01", "item Song02", "item Song03", "sync", "end"}));
  // Stopping is not a rollback: the three deletions already made are kept and committed.
  EXPECT_EQ(IPodFixture::DatabaseTitles(root), Songs(4, 10));
  ExpectNoOrphans(root, "the deleted files went with the commit");
}

// A fault while an item is announced: the batch is rolled back and nothing is written. An
// unplugged device answers the item fatally, which moves the successes before it to failed;
// an exception counts as fatal for the item it breaks.
struct FaultCase {
  const char* name;
  bool unplug;  // else the announcement throws
  int at;       // the item being announced
  int failed;
  std::optional<int> cancelled;                    // unset: not pinned
  std::optional<std::vector<std::string>> events;  // unset: only the rollback and the end
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of its raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class WorkerFaultTest : public WorkerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(WorkerFaultTest, RollsTheBatchBack) {
  const FaultCase& c = GetParam();
  DoProgress worker;
  RecordingProgress progress(worker);
  // The fault strikes inside the announcement, before item c.at is worked on, so that item is the
  // first not to succeed.
  progress.onItem = [&](int item) {
    if (item != c.at) return;
    if (c.unplug)
      Unplug();
    else
      throw std::runtime_error("fault");
  };
  EXPECT_EQ(worker.DeleteTracks(device, music, TrackItems(music)), 0);
  EXPECT_EQ(progress.succeeded, 0);
  EXPECT_EQ(progress.failed, c.failed);
  // Items never reached remain cancelled: 10 - 4 = 6 when unplugged at the fourth item and 10 - 2
  // = 8 when the second one throws.
  if (c.cancelled) {
    EXPECT_EQ(progress.Cancelled(), *c.cancelled);
  }
  ASSERT_FALSE(progress.events.empty());
  EXPECT_EQ(progress.events.back(), "end");
  // Searched for separately so that a case without a pinned event list still has to show a
  // rollback.
  EXPECT_NE(std::find(progress.events.begin(), progress.events.end(), "rollback"), progress.events.end());
  if (c.events) {
    EXPECT_EQ(progress.events, *c.events);
  }
  EXPECT_EQ(IPodFixture::DatabaseTitles(root), Songs(1, 10)) << "nothing was written";
  ExpectNoOrphans(root, "nothing was deleted");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WorkerFaultTest,
    ::testing::Values(
        // Three moved from succeeded, and the fatal item.
        FaultCase{"Unplug", true, 4, 4, 6,
                  std::vector<std::string>{"begin", "item Song01", "item Song02", "item Song03",
                                           "item Song04", "rollback", "end"}},
        // One moved from succeeded, and the item the exception broke.
        FaultCase{"Exception", false, 2, 2, 8,
                  std::vector<std::string>{"begin", "item Song01", "item Song02", "rollback", "end"}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The sync notice comes before the commit, so unplugging there lets both copies succeed first and
// then makes the commit fail. Both successes turn into failures, giving 0 and 2.
TEST_F(WorkerTest, AFailedCommitRollsBackAndRemovesTheCopiedFiles) {
  const std::string good = ipods.MakeAudio("new.mp3", "New One");
  DoProgress worker;
  RecordingProgress progress(worker);
  progress.onSync = [&] { Unplug(); };
  ProgressTaskList items = {{0, U16(good)}, {0, U16(good)}};
  EXPECT_EQ(worker.AddFiles(device, music, items), 0);
  EXPECT_EQ(progress.succeeded, 0);
  EXPECT_EQ(progress.failed, 2);
  EXPECT_EQ(progress.events,
            std::vector<std::string>({"begin", "item " + good, "item " + good, "sync", "rollback", "end"}));
  EXPECT_EQ(IPodFixture::DatabaseTitles(root), Songs(1, 10));
  ExpectNoOrphans(root, "the copied files went with the rollback");
}

// Here the notice itself throws while the device stays attached, so afterwards the test can still
// open a batch to show that the job left none behind.
TEST_F(WorkerTest, AFailingSyncNoticeRollsBackAndTheJobStillEnds) {
  DoProgress worker;
  RecordingProgress progress(worker);
  progress.onSync = [] { throw std::runtime_error("fault"); };
  ProgressTaskList items = TrackItems(music, 2);
  EXPECT_EQ(worker.DeleteTracks(device, music, items), 0);
  EXPECT_EQ(progress.events,
            std::vector<std::string>({"begin", "item Song01", "item Song02", "sync", "rollback", "end"}));
  EXPECT_TRUE(device->BeginUpdate()) << "the batch was closed";
  device->RollbackUpdate();
  EXPECT_EQ(IPodFixture::DatabaseTitles(root), Songs(1, 10));
}

TEST_F(WorkerTest, ABatchThatCannotOpenWorksNothing) {
  ASSERT_TRUE(device->BeginUpdate());  // one batch at a time: the job's cannot open
  DoProgress worker;
  RecordingProgress progress(worker);
  ProgressTaskList items = TrackItems(music);
  EXPECT_EQ(worker.DeleteTracks(device, music, items), 0);
  // No item is announced, and there is neither sync nor rollback because the job never had a batch
  // of its own; all ten items count as cancelled.
  EXPECT_EQ(progress.events, std::vector<std::string>({"begin", "end"}));
  EXPECT_EQ(progress.Cancelled(), 10);
  // Closes the batch the test itself opened at the start.
  device->RollbackUpdate();
  EXPECT_EQ(IPodFixture::DatabaseTitles(root), Songs(1, 10));
}

// The pause begins while item 1 is being announced, yet that item is finished; the worker waits
// only before going on to item 2, hence both waits lie between the two items.
TEST_F(WorkerTest, APauseHoldsTheNextItemUntilItEnds) {
  DoProgress worker;
  RecordingProgress progress(worker);
  progress.pauseAtItem = 1;
  progress.pauseWaits = 2;
  EXPECT_EQ(worker.DeleteTracks(device, music, TrackItems(music, 2)), 2);
  EXPECT_EQ(progress.events,
            std::vector<std::string>({"begin", "item Song01", "wait", "wait", "item Song02", "sync", "end"}));
}

TEST_F(WorkerTest, AddToPlaylistWritesThePlaylist) {
  IPodListEntry* entry = nullptr;
  ASSERT_EQ(device->CreatePlaylist(u"Picked", &entry, 0), kIPodOk);
  IPodContainer* picked = device->GetContainer(entry->GetId(), false);
  ASSERT_NE(picked, nullptr);
  ProgressTaskList items = TrackItems(music, 3);
  // A key no track on this iPod has. It must fail without undoing the three additions before it.
  items.push_back({0x7FFFFFF0u, u"no such track"});
  DoProgress worker;
  RecordingProgress progress(worker);
  EXPECT_EQ(worker.AddTracksToPlaylist(device, picked, items), 3);
  EXPECT_EQ(progress.failed, 1) << "an unknown key fails alone";
  EXPECT_EQ(picked->GetTrackCount(), 3u);
  EXPECT_EQ(IPodFixture::DatabasePlaylists(root), std::vector<std::string>({"Mix", "Picked"}));
  // Starting a new medium makes the count come from the files on the iPod rather than from objects
  // in memory. `entry` and `picked` belong to the old medium and must not be used after this.
  medium.reset();
  StartMedium();
  // "Mix" is at index 0, so the new playlist is at 1.
  IPodContainer* reread = Playlist(device, 1);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->GetTrackCount(), 3u) << "written to the device";
}

TEST_F(WorkerTest, CopyToPCNeverOverwritesAndOpensNoBatch) {
  const std::string out = ipods.folder() + "export/";
  fs::create_directories(out);
  // Occupies the name the first track would get, so its copy has to become "Song01 (2).mp3" and
  // this content has to survive.
  WriteFile(out + "Song01.mp3", "mine");
  DoProgress worker;
  RecordingProgress progress(worker);
  ProgressTaskList items = TrackItems(music, 2);
  EXPECT_EQ(worker.CopyToPC(device, music, U16(out), items), 2);
  // Copying to the PC changes nothing on the iPod, so there is no batch to write and the events go
  // straight from the last item to the end.
  EXPECT_EQ(progress.events, std::vector<std::string>({"begin", "item Song01", "item Song02", "end"}))
      << "no batch: no sync";
  EXPECT_EQ(FilesUnder(out), std::vector<std::string>({"Song01 (2).mp3", "Song01.mp3", "Song02.mp3"}));
  std::ifstream mine(out + "Song01.mp3");
  std::string content;
  std::getline(mine, content);
  EXPECT_EQ(content, "mine");
}

TEST_F(WorkerTest, ExportForTheMusicLibraryGoesIntoArtistAndAlbumFolders) {
  const std::string out = ipods.folder() + "My Music/";
  fs::create_directories(out);
  DoProgress worker;
  RecordingProgress progress(worker);
  EXPECT_EQ(worker.ImportToITunes(device, U16(out), TrackItems(music, 2)), 2);
  EXPECT_EQ(progress.events, std::vector<std::string>({"begin", "item Song01", "item Song02", "end"}));
  // The subfolders come from the artist and album tags that the fixture's audio carries.
  EXPECT_EQ(FilesUnder(out), std::vector<std::string>({"Fixture Artist/Fixture Album/Song01.mp3",
                                                       "Fixture Artist/Fixture Album/Song02.mp3"}));
}

// Two iPods: tracks go from the first to the second, through a private folder that goes away.
TEST_F(WorkerTest, CopyToAnotherDeviceByListAndByDevice) {
  std::string second;
  IPodDevice* target = StartWithSecondIPod(&second);
  ASSERT_TRUE(target && music) << "both iPods are found";
  IPodListEntry* entry = nullptr;
  ASSERT_EQ(target->CreatePlaylist(u"Copied", &entry, 0), kIPodOk);
  IPodContainer* copied = target->GetContainer(entry->GetId(), false);

  const std::string passRoot = ipods.folder() + "tmp/";
  fs::create_directories(passRoot);
  const char* oldTmp = std::getenv("TMPDIR");
  // Copied into a string because a later setenv may invalidate the pointer getenv returned.
  const std::string savedTmp = oldTmp ? oldTmp : "";
  // Sends temporary files to a folder of the test's own, so that anything the job leaves behind
  // can be seen at the end. No ASSERT stands between here and the restore, since its early return
  // would leave TMPDIR changed.
  setenv("TMPDIR", passRoot.c_str(), 1);

  ProgressTaskList items = TrackItems(music, 2);
  items.push_back({0x7FFFFFF0u, u"not on the source"});
  {
    DoProgress worker;
    RecordingProgress progress(worker);
    // With no target container the tracks go into the target device's own lists; the unknown key
    // fails alone, so 2 of 3 succeed.
    EXPECT_EQ(worker.CopyToiPod(target, nullptr, items, medium.get(), device), 2) << "onto the device node";
    EXPECT_EQ(progress.failed, 1);
    EXPECT_EQ(progress.events.back(), "end");
  }
  {
    DoProgress worker;
    RecordingProgress progress(worker);
    EXPECT_EQ(worker.CopyToiPod(target, copied, TrackItems(music, 1), medium.get(), device), 1)
        << "onto a playlist";
  }
  if (oldTmp)
    setenv("TMPDIR", savedTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");

  // Song01 appears twice because the second job copies it again instead of reusing the track
  // already there: 2 + 1 = 3 tracks, with one in the playlist.
  EXPECT_EQ(IPodFixture::DatabaseTitles(second), std::vector<std::string>({"Song01", "Song02", "Song01"}));
  EXPECT_EQ(copied->GetTrackCount(), 1u);
  EXPECT_EQ(target->GetContainer(kIPodKindMusic, true)->GetTrackCount(), 3u);
  EXPECT_EQ(IPodFixture::DatabaseTitles(root), Songs(1, 10)) << "the source is unchanged";
  ExpectNoOrphans(second, "the target");
  EXPECT_TRUE(fs::is_empty(passRoot)) << "the passing files and folders are gone";
}

// Photos and videos go into the target's lists of their own kind, found by the source list
// that holds them.
TEST_F(WorkerTest, CopyToAnotherDeviceKeepsEachTracksKind) {
  // A one-second clip with picture and sound, generated on the spot; ffmpeg has to be installed
  // for this test.
  const std::string movie = ipods.folder() + "clip.mp4";
  ASSERT_TRUE(
      testsupport::Run({"ffmpeg",    "-v",      "error",      "-y",
                        "-f",        "lavfi",   "-i",         "testsrc=size=320x240:rate=25:duration=1",
                        "-f",        "lavfi",   "-i",         "sine=frequency=440:duration=1",
                        "-c:v",      "libx264", "-profile:v", "baseline",
                        "-pix_fmt",  "yuv420p", "-c:a",       "aac",
                        "-shortest", movie}));
  // Has to happen before StartWithSecondIPod, whose new medium then reads the photo from the
  // database.
  ipods.AddPhotosWithLibgpod(root, {ipods.MakePicture("shot.png")});
  std::string second;
  IPodDevice* target = StartWithSecondIPod(&second);
  ASSERT_TRUE(target && music) << "both iPods are found";
  IPodContainer* videos = device->GetContainer(kIPodKindVideo, true);
  IPodContainer* photos = device->GetContainer(kIPodKindPhoto, true);
  ASSERT_TRUE(videos && photos);
  ASSERT_EQ(videos->AddFile(U16(movie).c_str()), kIPodOk);
  ASSERT_EQ(photos->GetTrackCount(), 1u);
  // Mixes one video and one photo in a single job, so the worker must find the kind per item
  // rather than once for the whole job.
  ProgressTaskList items = TrackItems(videos);
  ProgressTaskList photoItems = TrackItems(photos);
  items.insert(items.end(), photoItems.begin(), photoItems.end());
  ASSERT_EQ(items.size(), 2u);
  DoProgress worker;
  RecordingProgress progress(worker);
  EXPECT_EQ(worker.CopyToiPod(target, nullptr, items, medium.get(), device), 2);
  EXPECT_EQ(progress.failed, 0);
  EXPECT_EQ(target->GetContainer(kIPodKindVideo, true)->GetTrackCount(), 1u);
  EXPECT_EQ(target->GetContainer(kIPodKindPhoto, true)->GetTrackCount(), 1u);
  // Music must stay empty: neither item may end up in the default list.
  EXPECT_EQ(target->GetContainer(kIPodKindMusic, true)->GetTrackCount(), 0u);
}

// The window says why items failed when the reason is known: the first one met.
TEST_F(WorkerTest, KnowsWhyItemsFailed) {
  const std::string song = ipods.MakeAudio("new.mp3", "New");
  const std::string nano = ipods.MakeIPod("nano", "Nano", "MA350");
  ipods.SetFolders({root, nano});
  medium.reset();
  StartMedium();
  IPodDevice* plain = nullptr;
  // The devices are told apart by name because their order is not relied on.
  for (std::uint32_t i = 0; i < medium->GetDeviceCount(); ++i)
    if (Text(medium->GetDevice(i), &IPodDevice::GetName) == "Nano")
      plain = medium->GetDevice(i);
    else
      device = medium->GetDevice(i);
  ASSERT_TRUE(plain && device);
  music = device->GetContainer(kIPodKindMusic, true);
  IPodContainer* videos = device->GetContainer(kIPodKindVideo, true);
  ASSERT_TRUE(music && videos);
  const std::string movie = ipods.folder() + "clip.mp4";
  ASSERT_TRUE(testsupport::Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=size=320x240:rate=25:duration=1", "-c:v", "mpeg4", movie}));
  ASSERT_EQ(videos->AddFile(U16(movie).c_str()), kIPodOk);
  enum class Job { kImport, kCopyVideo };
  struct Case {
    const char* name;
    Job job;
    // What the free-space probe answers; unset means that it gives no number.
    std::optional<std::uint64_t> freeBytes;
    std::int32_t failed;
    std::uint8_t reason;
  };
  const Case cases[] = {
      {"an import with room", Job::kImport, std::nullopt, 0, DoProgress::kNoReason},
      {"an import onto a full iPod", Job::kImport, 4096, 1, DoProgress::kDeviceFull},
      {"a video for a model that plays none", Job::kCopyVideo, std::nullopt, 1, DoProgress::kPlaysNoVideo},
  };
  for (const Case& c : cases) {
    // The probe applies to the whole process and captures the case by reference, so it is replaced
    // for each case and must be cleared before `cases` goes away.
    trackvault::SetFreeSpaceProbe([&c](const std::string&) { return c.freeBytes; });
    // A new worker for each case, so a reason left by one job cannot show up in the next.
    DoProgress worker;
    RecordingProgress progress(worker);
    if (c.job == Job::kImport)
      worker.AddFiles(device, music, {{0, U16(song)}});
    else
      worker.CopyToiPod(plain, nullptr, TrackItems(videos), medium.get(), device);
    EXPECT_EQ(progress.failed, c.failed) << c.name;
    EXPECT_EQ(worker.Reason(), c.reason) << c.name;
  }
  trackvault::SetFreeSpaceProbe(nullptr);
}

// ---- the window, headless ----

using testsupport::Press;
using testsupport::PressOkAtTheEnd;

class WindowTest : public WorkerTest {
 protected:
  // Hooks set by the tests capture their local variables by reference. Clearing the hook here also
  // covers a test that left early through an ASSERT.
  void TearDown() override { ui::SetMessageBoxHook({}); }

  // Runs each main-thread notification through the real route, and `after` on the main thread
  // right after it, with the number of notifications so far.
  static void Observe(DoProgress* worker, std::function<void(int)> after) {
    // Shared because std::function may be copied; every copy then advances the same count.
    auto count = std::make_shared<int>(0);
    worker->SetSynchronizer([after, count](const std::function<void()>& fn) {
      // The lambda captures by reference, so this needs CallOnMainThread to return only after the
      // lambda has run.
      ui::CallOnMainThread([&] {
        fn();
        // Runs on the main thread, so it may touch the form. Number 1 is OnBegin, 2 the first item
        // and so on; the job cannot go on until it returns.
        after(++*count);
      });
    });
  }
};

TEST_F(WindowTest, AnEmptyJobShowsZerosThroughout) {
  TProgressForm1 form(nullptr);
  // Presses OK once the job is over; without that the form's modal loop would not end and the job
  // method would not return.
  PressOkAtTheEnd press(form);
  DoProgress* worker = form.CreateWorker();
  std::vector<std::string> texts;
  // Replaces the synchronizer on the worker the form has created, so it has to come after
  // CreateWorker and before the job starts.
  Observe(worker, [&](int) {
    texts.push_back(form.lblAction->text().toStdString() + " | " + form.lblDone->text().toStdString() +
                    " | " + form.lblLeft->text().toStdString());
  });
  EXPECT_TRUE(form.ssSBCancel->HasPicture() && form.ssSBOk->HasPicture()) << "the skin is the bundle's";
  EXPECT_FALSE(form.ssSBOk->isVisible());
  EXPECT_EQ(form.ssSBOk->x(), form.ssSBCancel->x()) << "OK takes Cancel's place";
  ProgressTaskList none;
  EXPECT_EQ(worker->AddFiles(device, music, none), 0);
  // One entry for each notification: begin, sync and end. At the end the three labels change their
  // role and show successes, failures and cancelled items.
  EXPECT_EQ(texts,
            std::vector<std::string>({
                "Preparing to start, please wait. | 0 files completed | 0 files left",
                "Synchronize with device, please wait. | 0 files completed | 0 files left",
                "0 files are successfully handled. | 0 files are fail to handle. | 0 files are canceled.",
            }));
  EXPECT_TRUE(form.JobEnded());
  EXPECT_TRUE(form.ssSBClose->isEnabled());
  // The dialog is closed by now, so isVisible() would be false for all its children; isHidden()
  // tells whether the button itself was hidden.
  EXPECT_TRUE(form.ssSBCancel->isHidden());
  EXPECT_FALSE(form.ssSBOk->isHidden());
  EXPECT_FALSE(form.GifCopy->isHidden()) << "a copying job shows the copy animation";
  EXPECT_TRUE(form.GifDelete->isHidden());
}

TEST_F(WindowTest, StoppingAfterThreeItemsOfTenAsksPausesAndRefusesEarlyClosing) {
  TProgressForm1 form(nullptr);
  PressOkAtTheEnd press(form);
  DoProgress* worker = form.CreateWorker();
  std::vector<ui::MessageBoxRequest> asked;
  bool pausedWhileAsking = false;
  // Answers the stop question with Yes and, while it is open, checks that the form reports a
  // pause, so the worker does not run on behind the question.
  ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& request) {
    asked.push_back(request);
    pausedWhileAsking = form.IsPaused() != 0;
    return ui::IDYES;
  });
  std::vector<std::string> actions;
  bool closedEarly = false;
  Observe(worker, [&](int count) {
    actions.push_back(form.lblAction->text().toStdString());
    // Song03 has been announced but not yet deleted. It is still finished after the stop, so 3
    // files are handled and 7 cancelled.
    if (count == 4) {  // OnBegin, then the third item
      Press(form.ssSBCancel);
      Press(form.ssSBClose);  // disabled now: no second question
      form.close();
      closedEarly = form.isHidden();
    }
  });
  EXPECT_EQ(worker->DeleteTracks(device, music, TrackItems(music)), 3);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text.toStdString(), "Are you sure to stop?");
  EXPECT_EQ(asked[0].caption.toStdString(), kProduct);
  // The low four bits of the flags select the buttons; the mask leaves out icon and other bits.
  EXPECT_EQ(asked[0].flags & 0xF, ui::MB_YESNO);
  EXPECT_TRUE(pausedWhileAsking);
  EXPECT_FALSE(form.IsPaused());
  EXPECT_FALSE(closedEarly) << "closing before the job has ended is refused";
  EXPECT_EQ(actions, std::vector<std::string>({"Preparing to start, please wait.", "Deleting 'Song01'",
                                               "Deleting 'Song02'", "Deleting 'Song03'",
                                               "Synchronize with device, please wait.",
                                               "3 files are successfully handled."}));
  EXPECT_EQ(form.lblDone->text().toStdString(), "0 files are fail to handle.");
  EXPECT_EQ(form.lblLeft->text().toStdString(), "7 files are canceled.");
  EXPECT_TRUE(form.GifCopy->isHidden()) << "a delete job shows the delete animation";
  EXPECT_EQ(IPodFixture::DatabaseTitles(root), Songs(4, 10));
}

// The question comes up at the first item. After No the pause must end by itself and no item may
// be lost, so all four are deleted.
TEST_F(WindowTest, AnsweringNoLetsTheJobGoOn) {
  TProgressForm1 form(nullptr);
  PressOkAtTheEnd press(form);
  DoProgress* worker = form.CreateWorker();
  int asked = 0;
  ui::SetMessageBoxHook([&](const ui::MessageBoxRequest&) {
    ++asked;
    return ui::IDNO;
  });
  Observe(worker, [&](int count) {
    if (count == 2) Press(form.ssSBClose);
  });
  EXPECT_EQ(worker->DeleteTracks(device, music, TrackItems(music, 4)), 4);
  EXPECT_EQ(asked, 1) << "the close button asks too";
  EXPECT_FALSE(form.IsPaused());
  EXPECT_EQ(form.Succeeded(), 4);
  EXPECT_EQ(IPodFixture::DatabaseTitles(root), Songs(5, 10));
}

TEST_F(WindowTest, TheItemLineNamesFilesByTheirOwnNameAndTracksByTitle) {
  struct Case {
    const char* name;
    std::uint8_t task;
    ProgressTask item;
    std::string expected;
  };
  // This file does not exist. Its import fails, but the line is shown at the announcement, before
  // the file is tried. Only the part after the last slash is expected.
  const std::string missing = ipods.folder() + "sub/a b.mp3";
  const Case cases[] = {
      {"a PC file", DoProgress::kAddFiles, {0, U16(missing)}, "Copying 'a b.mp3'"},
      {"a title with a slash",
       DoProgress::kAddTracksToPlaylist,
       {music->GetTrackKey(0), u"AC/DC"},
       "Adding 'AC/DC' to Playlist"},
      {"an empty caption", DoProgress::kCopyToPC, {music->GetTrackKey(0), u""}, "Copying ' '"},
  };
  const std::string out = ipods.folder() + "out/";
  fs::create_directories(out);
  for (const Case& c : cases) {
    TProgressForm1 form(nullptr);
    PressOkAtTheEnd press(form);
    DoProgress* worker = form.CreateWorker();
    std::string shown;
    // The second notification is the first item's announcement; later ones would overwrite the
    // label.
    Observe(worker, [&](int count) {
      if (count == 2) shown = form.lblAction->text().toStdString();
    });
    ProgressTaskList items = {c.item};
    if (c.task == DoProgress::kAddFiles)
      worker->AddFiles(device, music, items);
    else if (c.task == DoProgress::kAddTracksToPlaylist)
      worker->AddTracksToPlaylist(device, Playlist(device, 0), items);
    else
      worker->CopyToPC(device, music, U16(out), items);
    EXPECT_EQ(shown, c.expected) << c.name;
  }
}

TEST_F(WindowTest, FreeingTheWindowAfterItsLoopEndedEarlyLetsTheJobFinish) {
  // Declared outside the block so that the list outlives the form and its worker, which may still
  // be running when DeleteTracks returns.
  ProgressTaskList items = TrackItems(music, 4);
  {
    TProgressForm1 form(nullptr);
    DoProgress* worker = form.CreateWorker();
    // Ends the modal loop past the window's refusal, as the application's end would.
    Observe(worker, [&](int count) {
      // The qualified name skips the form's own override, which would refuse to close before the
      // job has ended. The loop thus ends at the first item, and leaving the block destroys the
      // form with the job unfinished.
      if (count == 2) form.QDialog::done(0);
    });
    worker->DeleteTracks(device, music, items);
  }
  EXPECT_EQ(IPodFixture::DatabaseTitles(root), Songs(5, 10)) << "the batch was still written";
}

TEST_F(WindowTest, PicturesComeFromTheGivenDataFolderOrTheEnvironments) {
  // A copy to restore at the end, since the environment belongs to the whole process. The checks
  // between are EXPECTs, so a failing one does not skip the restore.
  const JobEnvironment bundle = GetJobEnvironment();
  EXPECT_TRUE(TProgressForm1(nullptr).ssSBCancel->HasPicture());
  SetJobEnvironment({});
  // The environment is empty at this point, so these pictures can only come from the folder passed
  // to the constructor.
  EXPECT_TRUE(TProgressForm1(nullptr, bundle.dataFolder).ssSBCancel->HasPicture());
  EXPECT_FALSE(TProgressForm1(nullptr).ssSBCancel->HasPicture()) << "no folder, no pictures";
  SetJobEnvironment(bundle);
}

// Without CreateWorker there is no job that could end the modal loop, so RunModal must return by
// itself with mrCancel and leave the form stopped and hidden.
TEST_F(WindowTest, AWindowWithoutWorkerClosesAtOnce) {
  TProgressForm1 form(nullptr);
  EXPECT_EQ(form.RunModal(), ui::mrCancel);
  EXPECT_TRUE(form.IsStopped());
  EXPECT_TRUE(form.isHidden());
}

}  // namespace
