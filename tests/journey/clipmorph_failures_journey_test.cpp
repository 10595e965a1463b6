// ClipMorph's failures as a person meets them: each one says what went wrong, and the results
// that were wrong before (a restore's selection, a typed trim time) come out right.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

namespace journey {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool WriteSmallFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  return static_cast<bool>(file << text);
}

// A file system of `bytes` of its own at `folder`, as a small iPod has: a tmpfs in a mount
// namespace of this test process, which the program it starts shares. Empty when the system
// allows none; else the reason is empty too and the mount is there.
std::string MountSmallDisk(const std::string& folder, std::size_t bytes) {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWNS) != 0) {
    // Without the right to mount: a user namespace of our own grants it for this namespace.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("no mount namespace: ") + std::strerror(errno);
    if (!WriteSmallFile("/proc/self/setgroups", "deny") ||
        !WriteSmallFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteSmallFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return "no user mapping";
  }
  // Nothing mounted here reaches the system's own mount table.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mounts stay shared: ") + std::strerror(errno);
  mkdir(folder.c_str(), 0755);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
    return std::string("no tmpfs: ") + std::strerror(errno);
  return std::string();
}

// Writes `path` until the file system holding it is full.
void FillUp(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  const std::vector<char> block(64 * 1024, 'x');
  for (std::size_t size = block.size(); size > 0;) {
    const ssize_t written = write(fd, block.data(), size);
    if (written < 0 && errno == ENOSPC)
      size /= 2;
    else
      ASSERT_GT(written, 0) << std::strerror(errno);
  }
  close(fd);
}

class ClipMorphFailures : public ::testing::Test {
 protected:
  JourneyApp app{"clipstart"};
  std::string ipod = app.folder() + "ipod/";
  bool smallDisk = false;

  // The small disk goes before the run's folder is removed (lazily: the program may still hold it).
  void TearDown() override {
    if (smallDisk) umount2(ipod.c_str(), MNT_DETACH);
  }

  // The program with the iPods at `roots` (the first one "Journey iPod"), each made before.
  void StartWith(const std::vector<std::string>& roots) {
    std::string folders;
    for (const std::string& root : roots) folders += (folders.empty() ? "" : ":") + root;
    app.SetEnv("TRACKVAULT_FOLDERS", folders);
    app.Start();
    app.WaitShown("TransferForm1");
  }
  void StartWithIPod(const std::vector<std::pair<std::string, Tags>>& tracks = {}) {
    MakeIPod(ipod, "Journey iPod");
    if (!tracks.empty()) AddTracks(ipod, tracks);
    StartWith({ipod});
    app.WaitRow("TntTreeDevice", "Journey iPod");
  }

  std::pair<std::string, Tags> Song(const std::string& title) {
    Tags tags{title};
    return {MakeAudio(app.folder() + title + ".mp3", tags), tags};
  }

  // A new playlist of the selected iPod, named in the editor over the tree.
  void NewPlaylist(const std::string& name) {
    app.Key("TntTreeDevice", "F3");
    app.WaitShown("EdtTree");
    app.Type("EdtTree", name);
    app.Key("EdtTree", "Return");
    app.WaitRow("TntTreeDevice", name);
  }

  std::string AnswerBox(std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const std::string box = app.WaitBox(timeout);
    app.Answer("OK");
    app.Until({"box"}, [](const Result& r) { return !r.ok; });
    return box.substr(box.find('\n') + 1);
  }

  // The end of a transfer: the counts and the line under them, then OK.
  std::string EndOfTransfer() {
    app.WaitShown("TProgressForm1");
    app.WaitShown("TProgressForm1/ssSBOk", std::chrono::seconds(120));
    const std::string said = app.Text("TProgressForm1/lblDone") + "\n" + app.Text("TProgressForm1/lblReason");
    app.Review("TProgressForm1", "progress_with_reason");
    app.Click("TProgressForm1/ssSBOk");
    app.WaitGone("TProgressForm1");
    return said;
  }

  // The conversion dialog of the selected list, with the file in its list.
  void OpenConvertDialogWith(const std::string& file) {
    app.Click("ssSBAdd");
    app.WaitShown("TConvertForm1");
    app.Click("TConvertForm1/ssSBAddFile");
    app.WaitChooser();
    app.Choose({file});
    app.WaitRow("TConvertForm1/VstList", file.substr(file.rfind('/') + 1));
  }

  // Imports a file the iPod plays as it is through the conversion dialog.
  void ImportUnconverted(const std::string& file) {
    OpenConvertDialogWith(file);
    app.Click("TConvertForm1/cbConvert");
    app.Until({"state", "TConvertForm1/cbConvert"},
              [](const Result& r) { return Contains(r.text, "unchecked"); });
    app.Click("TConvertForm1/ssSBStart");
    app.WaitGone("TConvertForm1");
  }

  // The iPod sits on a small disk of its own, full once the program shows it.
  void StartWithFullIPod() {
    const std::string refused = MountSmallDisk(ipod, 4 * 1024 * 1024);
    if (!refused.empty()) GTEST_SKIP() << "a small disk of its own cannot be made here: " << refused;
    smallDisk = true;
    StartWithIPod({Song("Alpha")});
    FillUp(ipod + "filler.bin");
  }
};

TEST_F(ClipMorphFailures, AnImportOntoAFullIPodSaysItIsFull) {
  StartWithFullIPod();
  if (IsSkipped()) return;
  app.ClickRow("TntTreeDevice", "Music");
  app.WaitShown("TntListDetail");
  ImportUnconverted(MakeAudio(app.folder() + "big.mp3", {"Big"}, 60));
  const std::string said = EndOfTransfer();
  EXPECT_EQ(said, "1 files are fail to handle.\nThe iPod is full: there is no room for these files.");
  EXPECT_EQ(ReadIPod(ipod).tracks.size(), 1u);
}

TEST_F(ClipMorphFailures, ANewPlaylistOnAFullIPodSaysItIsFull) {
  StartWithFullIPod();
  if (IsSkipped()) return;
  app.ClickRow("TntTreeDevice", "Journey iPod");
  app.Key("TntTreeDevice", "F3");
  EXPECT_EQ(AnswerBox(), "The playlist cannot be made: the iPod is full.");
  EXPECT_TRUE(ReadIPod(ipod).playlists.empty());
}

// The film goes from an iPod that plays video to a nano of the first kind, which plays none.
TEST_F(ClipMorphFailures, AVideoForAModelWithoutVideoSaysSo) {
  const std::string nano = app.folder() + "nano/";
  MakeIPod(ipod, "Journey iPod");
  MakeIPod(nano, "Nano", "MA350");
  Tags clip{"Clip"};
  clip.mediaType = 0x2;
  AddTracks(ipod,
            {{MakeVideo(app.folder() + "clip.mp4", 2, "320x240", {"-c:v", "mpeg4", "-c:a", "aac"}), clip}});
  StartWith({ipod, nano});
  app.WaitRow("TntTreeDevice", "Nano");
  app.ClickRow("TntTreeDevice", "Video");
  app.WaitRow("TntListDetail", "Clip");
  app.ClickRow("TntListDetail", "Clip");
  app.Key("TntListDetail", "Space");
  app.Key("TntListDetail", "F8");
  app.WaitShown("ToiPodForm1");
  app.ClickRow("ToiPodForm1/TntTree", "Nano");
  app.Click("ToiPodForm1/OK");
  EXPECT_EQ(EndOfTransfer(),
            "1 files are fail to handle.\nThis iPod model plays no video: videos cannot go onto it.");
  EXPECT_TRUE(ReadIPod(nano).tracks.empty());
}

// A database that is not one: the checker refuses it, and the program keeps off the iPod.
TEST_F(ClipMorphFailures, AnUnreadableDatabaseSaysSoAndPointsToTheBackup) {
  MakeIPod(ipod, "Journey iPod");
  WriteSmallFile(ipod + "iPod_Control/iTunes/iTunesDB", "not a database at all");
  StartWith({ipod});
  app.Until({"rows", "TntTreeDevice"},
            [](const Result& r) { return r.ok && !Contains(r.text, "Please connect"); });
  app.ClickRow("TntTreeDevice",
               app.Rows("TntTreeDevice").at(0).substr(0, app.Rows("TntTreeDevice").at(0).find('\t')));
  app.WaitText("lblStatus", [](const std::string& text) { return Contains(text, "has been loaded"); });
  EXPECT_EQ(app.Text("lblStatus"), "iPod/iPhone/iPad has been loaded: Files(0) Playlists(0)");
  ASSERT_TRUE(app.Shows("lblReadOnly"));
  EXPECT_EQ(app.Text("lblReadOnly"),
            "The database cannot be read, so nothing will be written to it. Restore it from a backup.");
  app.Review("TransferForm1", "transfer_unreadable_database");
  EXPECT_EQ(ReadFile(ipod + "iPod_Control/iTunes/iTunesDB"), "not a database at all");
}

// The iPod's folder goes while a long conversion for it runs.
TEST_F(ClipMorphFailures, AnIPodGoneDuringAnImportStopsItAndSaysSo) {
  const std::string film =
      MakeVideo(app.folder() + "film.avi", 180, "640x480", {"-c:v", "mpeg4", "-q:v", "10"});
  StartWithIPod();
  app.ClickRow("TntTreeDevice", "Video");
  app.WaitShown("TntListDetail");
  OpenConvertDialogWith(film);
  app.Click("TConvertForm1/ssSBStart");
  app.WaitShown("TRipDlg_Form1");
  const std::string away = app.folder() + "away/";
  ASSERT_EQ(rename(ipod.c_str(), away.c_str()), 0);
  EXPECT_EQ(AnswerBox(std::chrono::seconds(30)),
            "The iPod was removed during the import: the conversion was stopped and nothing was imported.");
  app.Until({"windows"}, [](const Result& r) {
    return r.ok && !Contains(r.text, "TConvertForm1") && !Contains(r.text, "TRipDlg_Form1") &&
           !Contains(r.text, "TProgressForm1");
  });
  EXPECT_TRUE(ReadIPod(away).tracks.empty());
}

TEST_F(ClipMorphFailures, ARestoreOfAFileThatIsNoBackupSaysSo) {
  StartWithIPod({Song("Alpha")});
  const std::string notes = app.home() + "notes.txt";
  WriteSmallFile(notes, "shopping list\n");
  app.ClickRow("TntTreeDevice", "Journey iPod");
  app.Key("TntTreeDevice", "Ctrl+R");
  app.WaitChooser();
  app.Choose({notes});
  EXPECT_EQ(AnswerBox(), "Nothing was restored: " + notes +
                             " is not a backup of an iPod database, or the iPod could not take it.");
  EXPECT_EQ(ReadIPod(ipod).tracks.size(), 1u);
}

// The second iPod's database is restored; the next new playlist is the second iPod's too.
TEST_F(ClipMorphFailures, ARestoreKeepsTheRestoredIPodSelected) {
  const std::string second = app.folder() + "second/";
  MakeIPod(ipod, "Journey iPod");
  MakeIPod(second, "Second iPod");
  StartWith({ipod, second});
  app.WaitRow("TntTreeDevice", "Second iPod");
  app.ClickRow("TntTreeDevice", "Second iPod");
  const std::string backup = app.home() + "second.bak";
  app.Key("TntTreeDevice", "Ctrl+B");
  app.WaitChooser();
  app.Choose({backup});
  app.Until({"ping"}, [&](const Result&) { return Exists(backup); });
  // A playlist made after the backup shows when the restore has come through.
  NewPlaylist("Before Restore");
  app.ClickRow("TntTreeDevice", "Second iPod");
  app.Key("TntTreeDevice", "Ctrl+R");
  app.WaitChooser();
  app.Choose({backup});
  app.Until({"rows", "TntTreeDevice"},
            [](const Result& r) { return r.ok && !Contains(r.text, "Before Restore"); });
  NewPlaylist("After Restore");
  std::vector<std::string> names;
  for (const auto& [name, titles] : ReadIPod(second).playlists) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"After Restore"}));
  EXPECT_TRUE(ReadIPod(ipod).playlists.empty());
}

TEST_F(ClipMorphFailures, SaysWhenTheDesktopCannotOpenHelpOrTheHomePage) {
  const std::string desktop = app.folder() + "desktop/";
  mkdir(desktop.c_str(), 0755);
  WriteSmallFile(desktop + "xdg-open", "#!/bin/sh\nexit 4\n");
  chmod((desktop + "xdg-open").c_str(), 0755);
  app.SetEnv("PATH", desktop + ":" + std::getenv("PATH"));
  StartWithIPod();
  for (const char* item : {"Help", "Home Page"}) {
    app.Menu("TntToolBar1", "Help", item);
    const std::string said = AnswerBox(std::chrono::seconds(20));
    EXPECT_EQ(said.rfind("The desktop could not open ", 0), 0u) << item << ": " << said;
  }
}

// The end time is typed and Start pressed at once, in the ringtone dialog of the iPod.
TEST_F(ClipMorphFailures, TheRingtoneDialogConvertsTheTimeTypedWithoutEnter) {
  Tags tone{"Old Tone"};
  tone.mediaType = 0x4000;  // a ringtone: the iPod's list of them shows
  StartWithIPod({{MakeAudio(app.folder() + "old.m4a", tone), tone}});
  app.ClickRow("TntTreeDevice", "Ringtone");
  app.WaitShown("TntListDetail");
  app.Click("ssSBAdd");
  app.WaitShown("TRingtoneForm1");
  app.Click("TRingtoneForm1/ssSBAddFile");
  app.WaitChooser();
  app.Choose({MakeAudio(app.folder() + "bell.mp3", {"Bell"}, 8)});
  app.WaitRow("TRingtoneForm1/VstList", "bell.mp3");
  app.ClickRow("TRingtoneForm1/VstList", "bell.mp3");
  app.Until({"state", "TRingtoneForm1/edtTrimEnd"},
            [](const Result& r) { return r.ok && Contains(r.text, "enabled"); });
  app.Type("TRingtoneForm1/edtTrimEnd", "00:00:03");
  app.Click("TRingtoneForm1/ssSBStart");
  app.WaitGone("TRingtoneForm1", std::chrono::seconds(120));
  EndOfTransfer();
  const IPodContent content = ReadIPod(ipod);
  ASSERT_EQ(content.tracks.size(), 2u);
  const IPodTrack& made = content.tracks[0].title == "Old Tone" ? content.tracks[1] : content.tracks[0];
  EXPECT_NEAR(ReadMedia(made.path).seconds, 3, 0.3);
}

// The ringtone dialog's preview on a computer whose sound output SDL cannot open.
TEST_F(ClipMorphFailures, TheRingtoneDialogSaysWhenThereIsNoSoundOutput) {
  app.SetEnv("SDL_AUDIODRIVER", "no-such-output");
  Tags tone{"Old Tone"};
  tone.mediaType = 0x4000;
  StartWithIPod({{MakeAudio(app.folder() + "old.m4a", tone), tone}});
  app.ClickRow("TntTreeDevice", "Ringtone");
  app.WaitShown("TntListDetail");
  app.Click("ssSBAdd");
  app.WaitShown("TRingtoneForm1");
  app.Click("TRingtoneForm1/ssSBAddFile");
  app.WaitChooser();
  app.Choose({MakeAudio(app.folder() + "bell.mp3", {"Bell"}, 4)});
  app.WaitRow("TRingtoneForm1/VstList", "bell.mp3");
  app.ClickRow("TRingtoneForm1/VstList", "bell.mp3");
  app.Until({"state", "TRingtoneForm1/ssSBPlay"},
            [](const Result& r) { return r.ok && Contains(r.text, "enabled"); });
  app.Click("TRingtoneForm1/ssSBPlay");
  EXPECT_EQ(AnswerBox(std::chrono::seconds(20)),
            "No sound output can be opened on this computer, so the sound cannot be played.");
  app.Until({"state", "TRingtoneForm1/ssSBLimitPlay"},
            [](const Result& r) { return r.ok && Contains(r.text, "enabled"); });
  EXPECT_TRUE(app.Enabled("TRingtoneForm1/edtTrimStart")) << "nothing plays, so the times stay editable";
}

}  // namespace
}  // namespace journey
