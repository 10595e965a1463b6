/*
 * Drives the main window's transfer actions as a user would and checks the jobs they produce. A
 * test opens the window over iPods built on disk, clicks a tree node, checks rows by title and
 * executes an action by name; the action then asks its questions and hands over a job, which lands
 * in the fixture's list. Dialogs are answered by hooks or by replaced callbacks of the form, which
 * must be in place before the action runs. Most tests look at the recorded job only; those that
 * set runJobs let the worker carry it out and then check the files, the list or the database.
 */
#include <gpod/itdb.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "courier/jobs/ringtone/ringtone_form.h"
#include "courier/shell/chooser_form.h"
#include "courier/shell/device_node.h"
#include "courier/shell/track_rows.h"
#include "courier/shell/transfer_items.h"
#include "platform/temp_folder.h"
#include "tests/courier_shell/window_fixture.h"
#include "tests/support/files.h"
#include "ui/action.h"
#include "ui/file_dialog.h"
#include "ui/main_thread.h"
#include "ui/message_box.h"
#include "ui/modal_result.h"
#include "ui/virtual_tree_view.h"

namespace {

namespace fs = std::filesystem;

// The content is no real audio; it will do where a test looks only at paths and no job reads the
// file.
void WriteFile(const std::string& path) { testsupport::WriteFile(path, "data"); }

// Puts a ringtone onto the iPod with libgpod, so that it lists its ringtones.
void AddRingtone(const std::string& root, const std::string& file) {
  GError* error = nullptr;
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), &error);
  // ASSERT macros return from the function they stand in, which is why this helper returns void.
  ASSERT_NE(db, nullptr);
  Itdb_Track* track = itdb_track_new();
  // Allocated with GLib because libgpod releases the track's strings with g_free.
  track->title = g_strdup("Bell");
  track->mediatype = ITDB_MEDIATYPE_RINGTONE;
  struct stat info {};
  stat(file.c_str(), &info);
  track->size = static_cast<guint32>(info.st_size);
  // From here the database owns the track, and itdb_free at the end releases both. The copy below
  // also relies on the track belonging to a database, so this has to come first.
  itdb_track_add(db, track, -1);
  itdb_playlist_add_track(itdb_playlist_mpl(db), track, -1);
  // The copy stores the file's place on the iPod in the track, so it must precede the write, or
  // the saved database would not know the file.
  EXPECT_TRUE(itdb_cp_track_to_ipod(track, file.c_str(), &error));
  EXPECT_TRUE(itdb_write(db, &error));
  itdb_free(db);
}

// Answers every folder chooser with `folder` (cancelled when empty) and counts the questions.
struct FolderAnswer {
  explicit FolderAnswer(std::string answer) : folder(std::move(answer)) {
    // The hook keeps a pointer to this object, so the object must stay where it is while a chooser
    // can open. It reads the folder at each question, so a test may change the answer between two
    // actions. Making another one takes over the hook.
    ui::SetFileDialogHook([this](const ui::FileDialogRequest& request) {
      titles.push_back(request.title.toStdString());
      ui::FileDialogResult result;
      result.accepted = !folder.empty();
      if (result.accepted) result.files << QString::fromStdString(folder);
      return result;
    });
  }
  std::string folder;
  std::vector<std::string> titles;
};

// Answers every message box with `answer` and keeps the texts asked.
struct BoxAnswer {
  explicit BoxAnswer(int reply) : answer(reply) {
    // Holds a pointer to this object like the folder hook, so the object must live as long as an
    // action can ask something.
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& request) {
      texts.push_back(request.text.toStdString());
      flags.push_back(request.flags);
      return answer;
    });
  }
  int answer;
  std::vector<std::string> texts;
  std::vector<unsigned> flags;
};

// Two iPods: "First Pod" with three tracks (one without a title) and the playlist "Mix"; the
// empty "Second Pod" with the playlist "Road".
class TransferActionsTest : public WindowFixture {
 protected:
  void OpenTwo() {
    first = fixture.MakeIPodWithTracks(
        "a", "First Pod",
        {{"One", "Ann", "First", "Rock"}, {"Two", "Bob", "Second", "Jazz"}, {"", "Cid", "Third", "Pop"}},
        "Mix");
    second = fixture.MakeIPodWithTracks("b", "Second Pod", {}, "Road");
    Open({first, second});
  }
  IPodContainer* ContainerOf(ui::PVirtualNode node) { return NodeContainer(Tree(), node, true); }

  std::string first, second;
};

TEST_F(TransferActionsTest, ActionsFollowTheSelectionAndTheChecks) {
  OpenTwo();
  EXPECT_FALSE(form->action("ActAddFolder")->Visible());
  // A hidden action is never enabled; shown, it follows the import rule.
  form->action("ActAddFolder")->SetVisible(true);
  // One row for each action and one column for each situation, so a change in the enabling rules
  // shows as a change of one cell.
  struct Case {
    const char* name;
    bool onDevice, listUnchecked, musicChecked, photoChecked, playlistChecked;
  };
  // Photo rows cannot be checked here (the photo list is empty), so its column tells what an
  // unchecked photo list allows.
  const Case cases[] = {
      {"ActAddFile", true, true, true, true, true},
      {"ActAddFolder", true, true, true, true, true},
      {"ActToPC", false, false, true, false, true},
      {"ActToiPod", false, false, true, false, true},
      {"ActDeleteTrack", false, false, true, false, true},
      {"ActITunes", false, false, true, false, true},
      {"ActNewPl", true, true, true, true, true},
      {"ActRenamePl", false, false, false, false, true},
      {"ActDeletePl", false, false, false, false, true},
      {"ActAddtoPlaylist", false, false, true, false, false},
  };
  // The column comes as a pointer to a data member, and c.*column reads that field from each row
  // of the table.
  auto expectAll = [&](const char* where, bool Case::*column) {
    for (const Case& c : cases) EXPECT_EQ(Enabled(c.name), c.*column) << c.name << " " << where;
  };
  expectAll("on the device node", &Case::onDevice);
  // The steps build on each other: each click replaces the list and each check changes the rows
  // that the next expectation looks at.
  Click(Child("First Pod", "Music"));
  expectAll("with no row checked", &Case::listUnchecked);
  Check({"Two"});
  expectAll("with a music row checked", &Case::musicChecked);
  Click(Child("First Pod", "Photo"));
  expectAll("on the photo list", &Case::photoChecked);
  // The device has this one playlist, so adding to a playlist, possible from the music list, is
  // disabled here, while renaming and deleting the playlist become possible.
  Click(Child("First Pod", "Mix"));
  Check({"One"});
  expectAll("in the only playlist", &Case::playlistChecked);
}

TEST_F(TransferActionsTest, ExportToPCTakesTheCheckedRowsInListOrder) {
  OpenTwo();
  Click(Child("First Pod", "Music"));
  // Named in the opposite order of the list, so that the expected items below can only come from
  // the order of the rows.
  Check({"", "One"});
  FolderAnswer cancel("");
  Execute("ActToPC");
  EXPECT_TRUE(jobs.empty()) << "a cancelled chooser runs nothing";
  ASSERT_EQ(cancel.titles, (std::vector<std::string>{"Select folder to export"}));

  // Given without a trailing separator, which the action has to add. The folder does not exist,
  // which does not matter as the job is only recorded.
  FolderAnswer answer(fixture.ipods().folder() + "export");
  Execute("ActToPC");
  ASSERT_EQ(jobs.size(), 1u);
  const TransferJob& job = jobs[0];
  EXPECT_EQ(job.task, DoProgress::kCopyToPC);
  EXPECT_EQ(U8(job.folder), fixture.ipods().folder() + "export/") << "the folder ends in a separator";
  EXPECT_EQ(job.device, NodeDevice(Device("First Pod")));
  EXPECT_EQ(job.container, ContainerOf(Child("First Pod", "Music")));
  EXPECT_EQ(ItemTexts(job.items), (std::vector<std::string>{"One", " "}))
      << "list order, and a space for the row without a title";
  // An exported item carries the number of its track; items that stand for files to import have 0
  // there.
  for (const ProgressTask& item : job.items) EXPECT_NE(item.item, 0u);
}

TEST_F(TransferActionsTest, ExportToPCCopiesTheTracksThroughTheWorker) {
  OpenTwo();
  runJobs = true;
  Click(Child("First Pod", "Music"));
  Check({"One", "Two"});
  const std::string target = fixture.ipods().folder() + "exported";
  // Made beforehand, so that whatever the iterator finds below was put there by the job.
  fs::create_directories(target);
  FolderAnswer answer(target);
  Execute("ActToPC");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(target)) files.push_back(entry.path().filename().string());
  // Only the number is checked, so the test does not depend on how the worker names the copies.
  EXPECT_EQ(files.size(), 2u);
}

TEST_F(TransferActionsTest, ToIPodOffersOnlyTheOtherDevicesWithTheirPlaylists) {
  OpenTwo();
  Click(Child("First Pod", "Music"));
  Check({"One"});
  std::vector<std::string> offered;
  std::string pick;
  // Stands in for the modal chooser. It reads `pick` by reference at each run, so the test changes
  // the choice by assigning to it; the empty text of the first run cancels.
  form->RunChooser = [&](TChooserForm& chooser) {
    ui::TVirtualStringTree& tree = chooser.Tree();
    offered = Outline(tree);
    EXPECT_EQ(chooser.windowTitle(), "Destination iPod/iPhone/iPad");
    EXPECT_EQ(chooser.SelectedNode(), tree.GetFirst()) << "the first node is selected";
    return Choose(chooser, pick);
  };
  Execute("ActToiPod");
  // The source device is left out, and the dash marks a node one level down. Only playlists are
  // listed below a device, not its categories.
  EXPECT_EQ(offered, (std::vector<std::string>{"Second Pod", "-Road"}));
  EXPECT_TRUE(jobs.empty()) << "cancelled";

  pick = "Second Pod";
  Execute("ActToiPod");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].task, DoProgress::kCopyToiPod);
  EXPECT_EQ(jobs[0].device, NodeDevice(Device("Second Pod")));
  EXPECT_EQ(jobs[0].container, ContainerOf(Child("Second Pod", "Music"))) << "a device is its first category";
  // In a copy between devices, device and container name the destination, and the source travels
  // in a field of its own.
  EXPECT_EQ(jobs[0].sourceDevice, NodeDevice(Device("First Pod")));
  EXPECT_EQ(jobs[0].medium, fixture.medium());
  EXPECT_EQ(ItemTexts(jobs[0].items), (std::vector<std::string>{"One"}));

  pick = "Road";
  Execute("ActToiPod");
  // The list was not cleared, so the second copy is at index 1, behind the one to the device.
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].container, ContainerOf(Child("Second Pod", "Road")));
}

TEST_F(TransferActionsTest, DeleteAsksTheQuestionOfItsList) {
  OpenTwo();
  struct Case {
    const char* list;
    const char* question;
  };
  const Case cases[] = {{"Music", "Are you sure to delete all the checked files in the device?"},
                        {"Mix", "Are you sure to delete all the checked files from Playlist?"}};
  for (const Case& c : cases) {
    jobs.clear();
    Click(Child("First Pod", c.list));
    Check({"Two"});
    {
      // Lives in its own block so that only one answering object exists at a time; the one after
      // the block then installs its own hook.
      BoxAnswer no(ui::IDNO);
      Execute("ActDeleteTrack");
      ASSERT_EQ(no.texts, (std::vector<std::string>{c.question})) << c.list;
      // The low four bits of the flags tell which buttons a box has; the mask drops the icon and
      // other bits, so the test leaves those open.
      EXPECT_EQ(no.flags[0] & 0xF, ui::MB_YESNO);
      EXPECT_TRUE(jobs.empty()) << c.list;
    }
    BoxAnswer yes(ui::IDYES);
    Execute("ActDeleteTrack");
    ASSERT_EQ(jobs.size(), 1u) << c.list;
    EXPECT_EQ(jobs[0].task, DoProgress::kDeleteTracks);
    EXPECT_EQ(jobs[0].container, ContainerOf(Child("First Pod", c.list)));
    EXPECT_EQ(ItemTexts(jobs[0].items), (std::vector<std::string>{"Two"}));
  }
}

TEST_F(TransferActionsTest, DeleteRemovesTheTracksAndRefreshesTheList) {
  OpenTwo();
  runJobs = true;
  Click(Child("First Pod", "Music"));
  Check({"One"});
  BoxAnswer yes(ui::IDYES);
  Execute("ActDeleteTrack");
  std::vector<std::string> titles;
  for (ui::PVirtualNode row = List().GetFirst(); row; row = List().GetNextSibling(row))
    titles.push_back(U8(RowOf(row)->title));
  // Reads the rows after the action has returned, so the list must have been refilled by then
  // without another click.
  EXPECT_EQ(titles, (std::vector<std::string>{"Two", ""}));
  EXPECT_EQ(Status(), "Files count(2)");
  // Reads the database from the iPod's folder and not from the window, which shows that the
  // deletion was written and not only displayed.
  EXPECT_EQ(IPodFixture::DatabaseTitles(first).size(), 2u);
}

// The user's folders lie in the test's own home.
class ITunesExportTest : public TransferActionsTest {
 protected:
  void SetUp() override {
    TransferActionsTest::SetUp();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* value = std::getenv(name);
      // An optional keeps an unset variable apart from an empty one, since the two need different
      // calls when they are put back.
      saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    // The environment belongs to the whole process, so the old values must be saved before this
    // line and restored afterwards, or later tests would run in a folder that is gone.
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "config").c_str(), 1);
  }
  void TearDown() override {
    // The names are string literals, so the stored pointers are still valid here; a variable that
    // was not set before is removed again.
    for (const auto& [name, value] : saved) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    TransferActionsTest::TearDown();
  }
  platform::TempFolder home{"home"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(ITunesExportTest, ARunningLibraryAsksFirstAndCancelStopsBeforeAnyFolder) {
  OpenTwo();
  Click(Child("First Pod", "Mix"));
  Check({"One"});
  // Replaces the look for a running process, so the outcome does not depend on the machine that
  // runs the test.
  form->ITunesRunning = [] { return true; };
  {
    BoxAnswer cancel(ui::IDCANCEL);
    Execute("ActITunes");
    ASSERT_EQ(cancel.texts.size(), 1u);
    EXPECT_EQ(cancel.texts[0],
              "iTunes is running, \nwe need to close it for importing the file(s) to iTunes...");
    EXPECT_EQ(cancel.flags[0] & 0xF, ui::MB_OKCANCEL);
  }
  EXPECT_TRUE(jobs.empty());
  // The question has to come before the target folder is prepared: creating the folder first would
  // leave it behind after a cancel.
  EXPECT_TRUE(fs::is_empty(home.path())) << "no folder was made";

  BoxAnswer ok(ui::IDOK);
  Execute("ActITunes");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].task, DoProgress::kImportToITunes);
  EXPECT_EQ(U8(jobs[0].folder), home.path() + "Music/");
  // The home was empty a moment ago, so the action itself has made this folder before handing over
  // the job.
  EXPECT_TRUE(fs::is_directory(home.path() + "Music"));
  EXPECT_EQ(ItemTexts(jobs[0].items), (std::vector<std::string>{"One"}));
}

TEST_F(TransferActionsTest, FolderImportTakesTheFilesOfTheFolderOnly) {
  OpenTwo();
  const std::string folder = fixture.ipods().folder() + "import/";
  fs::create_directories(folder + "inner");
  // A directory with the name of a song: a test of the extension alone would take it for a file.
  fs::create_directories(folder + "folder.mp3");
  // Written before a.mp3 because directory iteration has no fixed order; the expected list below
  // is sorted by name.
  WriteFile(folder + "b.mp3");
  WriteFile(folder + "a.mp3");
  WriteFile(folder + "notes.txt");
  WriteFile(folder + "inner/c.mp3");
  Click(Child("First Pod", "Music"));
  form->action("ActAddFolder")->SetVisible(true);
  // Drops the trailing separator, as folder choosers return paths without one; the joined paths
  // must still have exactly one.
  FolderAnswer answer(folder.substr(0, folder.size() - 1));
  Execute("ActAddFolder");
  ASSERT_EQ(answer.titles, (std::vector<std::string>{"Select folder to import"}));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].task, DoProgress::kAddFiles);
  EXPECT_EQ(ItemTexts(jobs[0].items), (std::vector<std::string>{folder + "a.mp3", folder + "b.mp3"}));
  // The file is not on the device yet, so there is no track number, and the item's text carries
  // the full path.
  for (const ProgressTask& item : jobs[0].items) EXPECT_EQ(item.item, 0u);

  // A folder with nothing to take runs no job.
  jobs.clear();
  // The directory exists but is empty. The hook reads this field at the next question, so no new
  // answering object is needed.
  answer.folder = folder + "folder.mp3";
  Execute("ActAddFolder");
  EXPECT_TRUE(jobs.empty());
}

TEST(TransferItems, PathsOfAFolderAtTheRootKeepOneSeparator) {
  // The root already ends in a separator, as does "/music/" below; one is added only when it is
  // missing.
  EXPECT_EQ(JoinPath(u"/", u"song.mp3"), u"/song.mp3");
  EXPECT_EQ(JoinPath(u"/music", u"song.mp3"), u"/music/song.mp3");
  EXPECT_EQ(JoinPath(u"/music/", u"song.mp3"), u"/music/song.mp3");
}

TEST_F(TransferActionsTest, ImportsThroughTheConversionDialogAndRemovesItsTemporaryFiles) {
  OpenTwo();
  const std::string work = fixture.ipods().folder() + "work/";
  fs::create_directories(work + "kept");
  Click(Child("First Pod", "Music"));
  struct Case {
    const char* name;
    bool answer;
    bool changeSelection;
    std::size_t jobs;
  };
  // "moved" accepts the dialog after another list was selected while it was open. Its files were
  // meant for the list the action began with, so nothing may be imported.
  const Case cases[] = {
      {"accepted", true, false, 1}, {"cancelled", false, false, 0}, {"moved", true, true, 0}};
  for (const Case& c : cases) {
    jobs.clear();
    Click(Child("First Pod", "Music"));
    // Written again for each case because the action deletes it at the end of the one before.
    WriteFile(work + "converted.m4a");
    bool video = false;
    form->RunConvertDialog = [&](std::vector<std::u16string>& importList,
                                 std::vector<std::u16string>& cleanup, bool videoAllowed) {
      video = videoAllowed;
      // The source file is to be imported but is not in the cleanup list, which keeps the user's
      // own files apart from converted ones.
      importList = {U16(work + "converted.m4a"), U16(work + "source.mp3")};
      cleanup = {U16(work + "converted.m4a"), U16(work + "kept")};
      if (c.changeSelection) Click(Child("First Pod", "Video"));
      return c.answer;
    };
    Execute("ActAddFile");
    EXPECT_TRUE(video) << c.name << ": the iPod plays video";
    // Stops the test on a wrong count, since the block below reads jobs[0].
    ASSERT_EQ(jobs.size(), c.jobs) << c.name;
    if (c.jobs) {
      EXPECT_EQ(jobs[0].task, DoProgress::kAddFiles);
      EXPECT_EQ(jobs[0].container, ContainerOf(Child("First Pod", "Music")));
      EXPECT_EQ(ItemTexts(jobs[0].items),
                (std::vector<std::string>{work + "converted.m4a", work + "source.mp3"}));
    }
    // Holds for all three outcomes. The job's items name this file, so the removal must not come
    // before the job has been handed over and done.
    EXPECT_FALSE(fs::exists(work + "converted.m4a")) << c.name << ": the temporary file is gone";
    EXPECT_TRUE(fs::is_directory(work + "kept")) << c.name << ": a folder is never removed";
  }
}

TEST_F(TransferActionsTest, RingtonesComeThroughTheRingtoneDialog) {
  const std::string root = fixture.MakeIPodWithTracks("r", "Ring Pod", {{"One", "Ann", "A", "Rock"}}, "");
  AddRingtone(root, fixture.ipods().MakeAudio("bell.mp3", "Bell"));
  Open({root});
  // The category shows up because the ringtone was written into the database before the window
  // opened.
  ui::PVirtualNode ringtones = Child("Ring Pod", "Ringtone");
  ASSERT_NE(ringtones, nullptr);
  Click(ringtones);
  const std::string made = fixture.ipods().folder() + "made.m4r";
  bool converted = false;
  // Assigns and returns in one go: had this dialog been asked, the flag would be set and the
  // import accepted, so the mistake could not pass unseen.
  form->RunConvertDialog = [&](auto&, auto&, bool) { return converted = true; };
  for (bool answer : {false, true}) {
    jobs.clear();
    // The action removes the file in both rounds, so each needs a new one, or the check at the end
    // of the loop would hold without any removal.
    WriteFile(made);
    form->RunRingtoneDialog = [&](std::vector<std::u16string>& importList,
                                  std::vector<std::u16string>& temp) {
      importList = {U16(made)};
      temp = {U16(made)};
      return answer;
    };
    Execute("ActAddFile");
    EXPECT_FALSE(converted);
    ASSERT_EQ(jobs.size(), answer ? 1u : 0u) << answer;
    if (answer) {
      EXPECT_EQ(ItemTexts(jobs[0].items), (std::vector<std::string>{made}));
    }
    EXPECT_FALSE(fs::exists(made)) << answer << ": the made ringtone is removed either way";
  }
}

TEST_F(TransferActionsTest, TheRingtoneListOpensTheRingtoneDialogOfItsOwn) {
  const std::string root = fixture.MakeIPodWithTracks("r", "Ring Pod", {{"One", "Ann", "A", "Rock"}}, "");
  AddRingtone(root, fixture.ipods().MakeAudio("bell.mp3", "Bell"));
  Open({root});
  Click(Child("Ring Pod", "Ringtone"));
  bool shown = false;
  // Posted before the action runs, because Execute does not return while the modal dialog is open;
  // the callback is served by the dialog's own event loop.
  ui::PostToMainThread([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = dynamic_cast<courier::TRingtoneForm1*>(w); dialog && dialog->isVisible()) {
        shown = true;
        // Ends the modal loop; without it Execute below would never return.
        dialog->SetModalResult(ui::mrCancel);
      }
  });
  Execute("ActAddFile");
  EXPECT_TRUE(shown) << "the ringtone maker's dialog makes the ringtones to import";
  EXPECT_TRUE(jobs.empty()) << "a dialog closed without OK imports nothing";
}

TEST_F(TransferActionsTest, ImportedFilesShowInTheList) {
  OpenTwo();
  runJobs = true;
  const std::string song = fixture.ipods().MakeAudio("new.mp3", "Brand New");
  Click(Child("First Pod", "Music"));
  // Leaves the cleanup list untouched, so nothing of the user's may be deleted after the import.
  form->RunConvertDialog = [&](std::vector<std::u16string>& importList, std::vector<std::u16string>&, bool) {
    importList = {U16(song)};
    return true;
  };
  Execute("ActAddFile");
  // The three tracks of the first device and the new one, seen without another click on the list.
  EXPECT_EQ(List().RootNodeCount(), 4u);
  EXPECT_EQ(Status(), "Files count(4)");
  EXPECT_TRUE(fs::exists(song)) << "the source stays";
}

TEST_F(TransferActionsTest, PhotoImportTakesOnlyPicturesTheListAccepts) {
  OpenTwo();
  const std::string picture = fixture.ipods().MakePicture("shot.jpg");
  const std::string text = fixture.ipods().folder() + "notes.txt";
  WriteFile(text);
  Click(Child("First Pod", "Photo"));
  ui::FileDialogRequest asked;
  ui::SetFileDialogHook([&](const ui::FileDialogRequest& request) {
    // Copied because the request is only a reference for the time of the call, and the checks come
    // after the action.
    asked = request;
    ui::FileDialogResult result;
    result.accepted = true;
    // Returns a text file that the filter should have hidden, so the action has to test the chosen
    // files again before it builds the job.
    result.files << QString::fromStdString(text) << QString::fromStdString(picture);
    return result;
  });
  bool converted = false;
  form->RunConvertDialog = [&](auto&, auto&, bool) { return converted = true; };
  Execute("ActAddFile");
  EXPECT_FALSE(converted) << "pictures need no conversion";
  EXPECT_EQ(asked.title.toStdString(), "Select files to import");
  EXPECT_EQ(asked.kind, ui::FileDialogKind::OpenMultiple);
  EXPECT_FALSE(asked.filter.isEmpty()) << "the list's own filter";
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(ItemTexts(jobs[0].items), (std::vector<std::string>{picture}));
}

}  // namespace
