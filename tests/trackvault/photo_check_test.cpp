/*
 * Checks that a photo database which fails its check, or gets no answer from it, costs the device
 * its Photo category and nothing else. Each case builds an iPod with one picture through libgpod,
 * then damages the database file or swaps the program folder. It asks PhotoDatabasePassesCheck for
 * a verdict and a reason, then opens a VaultDevice on the same root to see what is listed. A sound
 * database runs the same path and must show its photo.
 */
#include "outside/trackvault/photo_check.h"

#include <gpod/itdb.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "outside/trackvault/vault_device.h"
#include "platform/program_folder.h"
#include "plug/track_vault.h"
#include "tests/support/files.h"
#include "tests/trackvault/ipod_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kCrashFolder = SUITE_SOURCE_DIR "/tests/trackvault/crash/";

using testsupport::ReadFile;

std::string PhotoDatabaseOf(const std::string& root) {
  gchar* path = itdb_get_photodb_path(root.c_str());
  std::string result = path != nullptr ? path : "";
  // libgpod hands over an allocated path, so it is copied into the string before being freed;
  // g_free accepts null, which gives an empty result.
  g_free(path);
  return result;
}

// The override is global to the process, so the destructor replaces it even when a failed ASSERT
// returns early, and the next case does not inherit this folder.
struct ProgramFolderScope {
  explicit ProgramFolderScope(const std::string& folder) { platform::OverrideProgramFolder(folder); }
  ~ProgramFolderScope() { platform::OverrideProgramFolder(""); }
};

class PhotoCheckTest : public ::testing::Test {
 protected:
  // An iPod with a photo database made by libgpod; its path in `database`.
  std::string MakeIPodWithPhotos(const std::string& name, std::string* database) {
    std::string root = fixture.MakeIPod(name);
    fixture.AddPhotosWithLibgpod(root, {fixture.MakePicture(name + ".png")});
    *database = PhotoDatabaseOf(root);
    return root;
  }

  // The device loads with its music and without its photos, and the file is left as it was.
  void ExpectPhotosHidden(const std::string& root, const std::string& database, const std::string& name) {
    // Read before the device is opened, so that a write during loading or by CreatePlaylist shows
    // up in the last comparison.
    const std::string before = ReadFile(database);
    trackvault::VaultDevice device(root, "");
    EXPECT_EQ(device.GetContainer(kIPodKindPhoto, true), nullptr) << name;
    EXPECT_NE(device.GetContainer(kIPodKindMusic, true), nullptr) << name;
    EXPECT_EQ(device.CreatePlaylist(u"Still works", nullptr, 0), kIPodOk) << name;
    EXPECT_EQ(ReadFile(database), before) << name;
  }

  IPodFixture fixture;
};

// Photo databases that make libgpod fail an assertion or abort on a huge allocation: the
// device loads without its Photo category instead of ending the program.
TEST_F(PhotoCheckTest, ADamagedPhotoDatabaseHidesThePhotosOnly) {
  struct Case {
    const char* name;
    const char* replacement;  // a file of crash/, or none
    std::uintmax_t truncateTo;
  };
  // Either field can be unset: a null replacement keeps the file libgpod wrote, and a truncateTo
  // of 0 means no cut. The first case therefore shortens a real database to 88 bytes, while the
  // others copy a crash file over it whole.
  const Case cases[] = {
      {"cut_inside_its_header", nullptr, 88},
      {"header_longer_than_the_file", "photodb_truncated", 0},
      {"record_length_zeroed", "photodb_zeroed_length", 0},
      {"record_count_huge", "photodb_huge_allocation", 0},
  };
  for (const Case& c : cases) {
    std::string database;
    const std::string root = MakeIPodWithPhotos(c.name, &database);
    ASSERT_FALSE(database.empty()) << c.name;
    if (c.replacement)
      fs::copy_file(kCrashFolder + c.replacement, database, fs::copy_options::overwrite_existing);
    if (c.truncateTo) fs::resize_file(database, c.truncateTo);
    std::string reason;
    EXPECT_FALSE(trackvault::PhotoDatabasePassesCheck(root, &reason)) << c.name;
    EXPECT_NE(reason.find("Photo Database"), std::string::npos) << c.name << ": " << reason;
    ExpectPhotosHidden(root, database, c.name);
  }
}

TEST_F(PhotoCheckTest, ASoundPhotoDatabasePasses) {
  std::string database;
  const std::string root = MakeIPodWithPhotos("sound", &database);
  std::string reason;
  EXPECT_TRUE(trackvault::PhotoDatabasePassesCheck(root, &reason)) << reason;
  trackvault::VaultDevice device(root, "");
  IPodContainer* photos = device.GetContainer(kIPodKindPhoto, true);
  ASSERT_NE(photos, nullptr);
  EXPECT_EQ(photos->GetTrackCount(), 1u);
}

TEST_F(PhotoCheckTest, WithoutAnAnswerFromTheCheckThePhotosStayHidden) {
  const std::string empty = fixture.folder() + "nochecker/";
  fs::create_directories(empty);
  const std::string dying = fixture.folder() + "dying/";
  fs::create_directories(dying);
  {
    // The inner block closes the stream, so the script is completely written before anything runs
    // it.
    std::ofstream script(dying + "photodbcheck");
    // $$ is the shell's own process id, so the script prints one line and then dies of SIGABRT,
    // the signal 6 in the expected reason.
    script << "#!/bin/sh\necho \"check $1/Photos/Photo Database\"\nkill -ABRT $$\n";
  }
  // A file made by ofstream has no execute permission; without this the case would test a checker
  // that cannot start.
  fs::permissions(dying + "photodbcheck", fs::perms::owner_all);
  struct Case {
    const char* name;
    std::string programFolder;
    std::string inReason;
  };
  const Case cases[] = {
      {"no_checker", empty, "not started"},
      {"checker_aborts", dying, "Photo Database: the photo database check ended with signal 6"},
  };
  for (const Case& c : cases) {
    std::string database;
    const std::string root = MakeIPodWithPhotos(c.name, &database);
    // Lives to the end of the iteration, so the device opened in ExpectPhotosHidden sees the same
    // program folder as the direct call.
    ProgramFolderScope scope(c.programFolder);
    std::string reason;
    EXPECT_FALSE(trackvault::PhotoDatabasePassesCheck(root, &reason)) << c.name;
    EXPECT_NE(reason.find(c.inReason), std::string::npos) << c.name << ": " << reason;
    ExpectPhotosHidden(root, database, c.name);
  }
}

}  // namespace
