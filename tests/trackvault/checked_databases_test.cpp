#include "outside/trackvault/checked_databases.h"

#include <fcntl.h>
#include <gpod/itdb.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "outside/trackvault/gpod_check.h"
#include "outside/trackvault/vault_device.h"
#include "platform/product_log.h"
#include "platform/program_folder.h"
#include "platform/temp_folder.h"
#include "platform/user_data_folder.h"
#include "plug/track_vault.h"
#include "tests/support/files.h"
#include "tests/support/program_folder_scope.h"
#include "tests/trackvault/ipod_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::string Owned(gchar* path) {
  std::string result = path != nullptr ? path : "";
  g_free(path);
  return result;
}

using testsupport::ProgramFolderScope;

// Rewrites `path` through `change` in place and puts its modification time back, as another
// program may: its size and time say nothing of the change.
void ChangeInPlace(const std::string& path, const std::function<void(std::string*)>& change) {
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0) << path;
  std::string content = ReadFile(path);
  change(&content);
  WriteFile(path, content);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size) << path;
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << path;
}

// Removes what a case planted without listing a folder: the file shim of these tests keeps the
// folders opened by a listing (std::filesystem::remove_all) past the end of the program.
void RemovePlanted(const std::string& file) {
  std::error_code error;
  fs::remove(file + "/inside", error);
  fs::remove(file, error);
}

void FlipLastByte(std::string* content) {
  ASSERT_FALSE(content->empty());
  content->back() = static_cast<char>(content->back() ^ 0x01);
}

// Each test has a user data folder of its own, named as the product names it, and starts as a
// new process does, with nothing remembered in memory.
class CheckedAcrossRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetProductLogFolder(logFolder.path());
    platform::SetProductUserFolder(dataFolder.path());
    trackvault::ForgetCheckedDatabasesInMemory();
    dying = DyingChecker();
  }
  void TearDown() override {
    trackvault::ForgetCheckedDatabasesInMemory();
    platform::SetProductUserFolder("");
    platform::SetProductLogFolder("");
  }

  // A checker program that takes itself down on every file it is given: whatever passes while
  // it is in place passed without it.
  std::string DyingChecker() {
    const std::string folder = fixture.folder() + "dying/";
    fs::create_directories(folder);
    std::ofstream(folder + "gpodcheck") << "#!/bin/sh\nkill -ABRT $$\n";
    fs::permissions(folder + "gpodcheck", fs::perms::owner_all);
    return folder;
  }

  // An iPod with one song and one picture, both databases passed by the real checker.
  std::string CheckedIPod(const std::string& name) {
    const std::string root = fixture.MakeIPod(name);
    fixture.AddTracksWithLibgpod(root, {fixture.MakeAudio(name + ".mp3", "Song")}, "List");
    fixture.AddPhotosWithLibgpod(root, {fixture.MakePicture(name + ".png")});
    std::string reason;
    EXPECT_TRUE(trackvault::TrackDatabasePassesCheck(root, &reason)) << name << ": " << reason;
    EXPECT_TRUE(trackvault::PhotoDatabasePassesCheck(root, &reason)) << name << ": " << reason;
    return root;
  }

  bool TracksPassWithoutTheChecker(const std::string& root) {
    ProgramFolderScope scope(dying);
    std::string reason;
    return trackvault::TrackDatabasePassesCheck(root, &reason);
  }
  bool PhotosPassWithoutTheChecker(const std::string& root) {
    ProgramFolderScope scope(dying);
    std::string reason;
    return trackvault::PhotoDatabasePassesCheck(root, &reason);
  }

  platform::TempFolder logFolder{"tvcheckedlog"};
  platform::TempFolder dataFolder{"tvcheckeddata"};
  IPodFixture fixture;
  std::string dying;
};

// A new run of the product loads an iPod that an earlier run checked without starting the
// checker: its music and its photos are there, and it takes changes.
TEST_F(CheckedAcrossRunsTest, ADatabaseThatPassedIsNotCheckedAgainByANewRun) {
  const std::string root = CheckedIPod("passed");
  EXPECT_NE(ReadFile(trackvault::CheckedDatabasesFile()), "");
  trackvault::ForgetCheckedDatabasesInMemory();
  {
    ProgramFolderScope scope(dying);
    trackvault::VaultDevice device(root, "");
    EXPECT_TRUE(device.GetInfo()->IsSupported());
    IPodContainer* photos = device.GetContainer(kIPodKindPhoto, true);
    ASSERT_NE(photos, nullptr) << "the photo database is remembered too";
    EXPECT_EQ(photos->GetTrackCount(), 1u);
    EXPECT_EQ(device.CreatePlaylist(u"Written here", nullptr, 0), kIPodOk);
  }
  // The database this run wrote and read back is remembered for the next one.
  trackvault::ForgetCheckedDatabasesInMemory();
  ProgramFolderScope scope(dying);
  trackvault::VaultDevice device(root, "");
  EXPECT_TRUE(device.GetInfo()->IsSupported());
  EXPECT_EQ(IPodFixture::DatabasePlaylists(root).size(), 2u);
}

// Any change to a file the parse reads sends the database to the checker again, in this run
// and in the next, even when the file keeps its size and time.
TEST_F(CheckedAcrossRunsTest, AChangedDatabaseIsCheckedAgain) {
  struct Case {
    const char* name;
    bool photos;  // the photo database's check, else the track database's
    std::function<void(const std::string& root)> change;
  };
  const Case cases[] = {
      {"track_database_same_size_and_time", false,
       [](const std::string& root) {
         ChangeInPlace(Owned(itdb_get_itunesdb_path(root.c_str())), FlipLastByte);
       }},
      {"artwork_database_same_size_and_time", false,
       [](const std::string& root) {
         ChangeInPlace(Owned(itdb_get_artworkdb_path(root.c_str())), FlipLastByte);
       }},
      {"device_information_same_size_and_time", false,
       [](const std::string& root) { ChangeInPlace(root + "iPod_Control/Device/SysInfo", FlipLastByte); }},
      {"play_counts_appeared", false,
       [](const std::string& root) { WriteFile(root + "iPod_Control/iTunes/Play Counts", "mhdp"); }},
      {"photo_database_same_size_and_time", true,
       [](const std::string& root) {
         ChangeInPlace(Owned(itdb_get_photodb_path(root.c_str())), FlipLastByte);
       }},
  };
  for (const Case& c : cases) {
    for (bool newRun : {false, true}) {
      const std::string name = std::string(c.name) + (newRun ? "_new_run" : "_same_run");
      const std::string root = CheckedIPod(name);
      ASSERT_TRUE(c.photos ? PhotosPassWithoutTheChecker(root) : TracksPassWithoutTheChecker(root)) << name;
      c.change(root);
      if (newRun) trackvault::ForgetCheckedDatabasesInMemory();
      EXPECT_FALSE(c.photos ? PhotosPassWithoutTheChecker(root) : TracksPassWithoutTheChecker(root)) << name;
    }
  }
}

// A copy of a checked database elsewhere is checked once for itself.
TEST_F(CheckedAcrossRunsTest, ACopyInAnotherFolderIsCheckedForItself) {
  const std::string root = CheckedIPod("original");
  const std::string copy = fixture.folder() + "copy/";
  fs::copy(root, copy, fs::copy_options::recursive);
  trackvault::ForgetCheckedDatabasesInMemory();
  EXPECT_TRUE(TracksPassWithoutTheChecker(root));
  EXPECT_FALSE(TracksPassWithoutTheChecker(copy));
  EXPECT_FALSE(PhotosPassWithoutTheChecker(copy));
}

// Whatever stands where the remembered file should be, nothing passes unchecked, nothing
// crashes or waits, and a good file takes its place where one can be written.
TEST_F(CheckedAcrossRunsTest, ADamagedOrForeignRememberedFileIsIgnored) {
  // What a good file holds for one checked iPod, with its header line.
  const std::string model = CheckedIPod("model");
  const std::string good = ReadFile(trackvault::CheckedDatabasesFile());
  ASSERT_EQ(good.rfind("TrackVault checked databases 1\n", 0), 0u) << good;
  const std::string entries = good.substr(good.find('\n') + 1);
  struct Case {
    const char* name;
    std::function<void(const std::string& file, const std::string& root)> plant;
    bool writable;  // a good file can replace it
  };
  const Case cases[] = {
      {"binary_garbage",
       [](const std::string& file, const std::string&) { WriteFile(file, std::string("\0\xff\x01\n", 4)); },
       true},
      {"empty", [](const std::string& file, const std::string&) { WriteFile(file, ""); }, true},
      {"another_format_with_lines_of_this_one",
       [&](const std::string& file, const std::string&) {
         WriteFile(file, "TrackVault checked databases 2\n" + entries);
       },
       true},
      {"lines_cut_short",
       [&](const std::string& file, const std::string&) {
         WriteFile(file, "TrackVault checked databases 1\n" + entries.substr(0, entries.size() / 2) + "\n");
       },
       true},
      {"too_large",
       [&](const std::string& file, const std::string&) {
         WriteFile(file, "TrackVault checked databases 1\n" + std::string(1 << 20, '-') + "\n" + entries);
       },
       true},
      {"a_link_to_a_file_elsewhere",
       [&](const std::string& file, const std::string&) {
         const std::string elsewhere = fixture.folder() + "elsewhere";
         WriteFile(elsewhere, good);
         fs::create_symlink(elsewhere, file);
       },
       true},
      {"a_fifo",
       [](const std::string& file, const std::string&) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false},
      {"a_folder",
       [](const std::string& file, const std::string&) { fs::create_directories(file + "/inside"); }, false},
  };
  const std::string file = trackvault::CheckedDatabasesFile();
  for (const Case& c : cases) {
    const std::string root = fixture.MakeIPod(c.name);
    fixture.AddTracksWithLibgpod(root, {fixture.MakeAudio(std::string(c.name) + ".mp3", "Song")}, "List");
    RemovePlanted(file);
    c.plant(file, root);
    trackvault::ForgetCheckedDatabasesInMemory();
    EXPECT_FALSE(TracksPassWithoutTheChecker(model)) << c.name << ": what the file held is not taken";
    EXPECT_FALSE(TracksPassWithoutTheChecker(root)) << c.name;
    std::string reason;
    EXPECT_TRUE(trackvault::TrackDatabasePassesCheck(root, &reason)) << c.name << ": " << reason;
    EXPECT_TRUE(TracksPassWithoutTheChecker(root)) << c.name << ": this run remembers it";
    trackvault::ForgetCheckedDatabasesInMemory();
    EXPECT_EQ(TracksPassWithoutTheChecker(root), c.writable) << c.name << ": the next run";
    if (!c.writable) {
      const std::string log = ReadFile(platform::ProductLogFile());
      EXPECT_NE(log.find("could not be noted in " + file), std::string::npos) << c.name << ": " << log;
    }
  }
  RemovePlanted(file);
}

// The file keeps the last kCheckedDatabasesKept databases; older ones are checked again.
TEST_F(CheckedAcrossRunsTest, OnlyTheLastDatabasesAreKept) {
  auto signature = [](std::size_t i) {
    trackvault::DatabaseSignature s;
    s.sizes = "-/" + std::to_string(1000 + i);
    s.digest = std::string(64, "0123456789abcdef"[i % 16]);
    s.digest.replace(0, std::to_string(i).size(), std::to_string(i));
    return s;
  };
  const std::size_t noted = trackvault::kCheckedDatabasesKept + 3;
  for (std::size_t i = 0; i < noted; ++i) trackvault::NoteCheckedDatabase(signature(i));
  const std::string file = ReadFile(trackvault::CheckedDatabasesFile());
  EXPECT_EQ(static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n')),
            trackvault::kCheckedDatabasesKept + 1)
      << file;
  trackvault::ForgetCheckedDatabasesInMemory();
  for (std::size_t i = 0; i < noted; ++i)
    EXPECT_EQ(trackvault::DatabaseWasChecked(signature(i)), i >= noted - trackvault::kCheckedDatabasesKept)
        << "database " << i;
}

}  // namespace
