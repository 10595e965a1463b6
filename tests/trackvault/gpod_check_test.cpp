#include "outside/trackvault/gpod_check.h"

#include <fcntl.h>
#include <gpod/itdb.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "outside/trackvault/database_check.h"
#include "outside/trackvault/vault_device.h"
#include "platform/product_log.h"
#include "platform/program_folder.h"
#include "plug/track_vault.h"
#include "tests/support/files.h"
#include "tests/support/program_folder_scope.h"
#include "tests/trackvault/ipod_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kCrashFolder = SUITE_SOURCE_DIR "/tests/trackvault/crash/";
// Track databases that once broke the load are seeds of the load's fuzz target, kept there once.
const std::string kTrackSeedFolder = SUITE_SOURCE_DIR "/fuzz/seeds/ipod_load_fuzz/";

using testsupport::ReadFile;

std::string TrackDatabaseOf(const std::string& root) {
  gchar* path = itdb_get_itunesdb_path(root.c_str());
  std::string result = path != nullptr ? path : "";
  g_free(path);
  return result;
}

std::string PhotoDatabaseOf(const std::string& root) {
  gchar* path = itdb_get_photodb_path(root.c_str());
  std::string result = path != nullptr ? path : "";
  g_free(path);
  return result;
}

using testsupport::ProgramFolderScope;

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
  // The checker answers for the track database (the real one) and dies on the photo database.
  const std::string dying = fixture.folder() + "dying/";
  fs::create_directories(dying);
  {
    std::ofstream script(dying + "gpodcheck");
    script << "#!/bin/sh\nif [ \"$1\" = photos ]; then echo \"check $2/Photos/Photo Database\"; kill -ABRT "
              "$$; fi\n"
           << "exec '" << platform::ProgramFolder() << "gpodcheck' \"$@\"\n";
  }
  fs::permissions(dying + "gpodcheck", fs::perms::owner_all);
  std::string database;
  const std::string root = MakeIPodWithPhotos("checker_aborts", &database);
  ProgramFolderScope scope(dying);
  std::string reason;
  EXPECT_FALSE(trackvault::PhotoDatabasePassesCheck(root, &reason));
  EXPECT_NE(reason.find("Photo Database: the photo database check ended with signal 6"), std::string::npos)
      << reason;
  ExpectPhotosHidden(root, database, "checker_aborts");
}

// ---- the track database ----

class TrackCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetProductLogFolder(logFolder.path()); }
  void TearDown() override { platform::SetProductLogFolder(""); }

  // An iPod with one song in a playlist.
  std::string MakeIPodWithTracks(const std::string& name) {
    std::string root = fixture.MakeIPod(name);
    fixture.AddTracksWithLibgpod(root, {fixture.MakeAudio(name + ".mp3", "Song")}, "List");
    return root;
  }

  // A checker program that ends with `signal` on a track database, in a folder of its own.
  std::string DyingChecker(const std::string& name, const char* signal) {
    const std::string folder = fixture.folder() + name + "/";
    fs::create_directories(folder);
    {
      std::ofstream script(folder + "gpodcheck");
      script << "#!/bin/sh\necho \"check ${2%/}/iPod_Control/iTunes/iTunesDB\"\nkill -" << signal << " $$\n";
    }
    fs::permissions(folder + "gpodcheck", fs::perms::owner_all);
    return folder;
  }

  // The device is shown as not supported, takes no change, keeps its database as it was, and
  // the product log names the file with the check's reason.
  void ExpectRefused(const std::string& root, const std::string& inReason, const std::string& name) {
    const std::string database = TrackDatabaseOf(root);
    const std::string before = ReadFile(database);
    {
      trackvault::VaultDevice device(root, "");
      EXPECT_FALSE(device.GetInfo()->IsSupported()) << name;
      EXPECT_NE(device.CreatePlaylist(u"Refused", nullptr, 0), kIPodOk) << name;
    }
    EXPECT_TRUE(ReadFile(database) == before) << name;
    const std::string log = ReadFile(platform::ProductLogFile());
    EXPECT_NE(log.find(database + inReason), std::string::npos) << name << ": " << log;
  }

  platform::TempFolder logFolder{"tvchecklog"};
  IPodFixture fixture;
};

// Track databases that make libgpod abort on a huge allocation (under the checker's memory
// limit, as on a machine short of memory) or that it refuses: the check fails, naming the
// file, and the program goes on with the device read-only.
TEST_F(TrackCheckTest, ADamagedTrackDatabaseLeavesTheDeviceReadOnly) {
  struct Case {
    const char* name;
    std::string replacement;  // a regression file
    const char* inReason;
  };
  const Case cases[] = {
      {"track_record_4gb_long", kTrackSeedFolder + "track_record_4gb_long.itdb",
       ": the track database check ended with "},
      {"track_record_4gb_long_2", kTrackSeedFolder + "track_record_4gb_long_2.itdb",
       ": the track database check ended with "},
      {"not_a_database", kCrashFolder + "photodb_truncated", ": "},
  };
  for (const Case& c : cases) {
    const std::string root = MakeIPodWithTracks(c.name);
    fs::copy_file(c.replacement, TrackDatabaseOf(root), fs::copy_options::overwrite_existing);
    std::string reason;
    EXPECT_FALSE(trackvault::TrackDatabasePassesCheck(root, &reason)) << c.name;
    EXPECT_EQ(reason.rfind(TrackDatabaseOf(root) + c.inReason, 0), 0u) << c.name << ": " << reason;
    ExpectRefused(root, c.inReason, c.name);
  }
}

// On this file libgpod sets its error twice and hands back the one it released: reading or
// freeing it reads freed memory (AddressSanitizer sees it with GLib's slices off). The parse
// leaves it alone and takes the database as read only in part.
TEST_F(TrackCheckTest, AnErrorLibgpodReleasedIsLeftAloneAndTheDeviceIsReadOnly) {
  const std::string file = kTrackSeedFolder + "error_released.itdb";
  trackvault::ParsedDatabase parsed = trackvault::ParseFileChecked(file);
  EXPECT_NE(parsed.error.find("released"), std::string::npos) << parsed.error;
  if (parsed.db != nullptr) {
    EXPECT_FALSE(parsed.damage.empty());
    itdb_free(parsed.db);
  }

  const std::string root = MakeIPodWithTracks("error_released");
  fs::copy_file(file, TrackDatabaseOf(root), fs::copy_options::overwrite_existing);
  std::string reason;
  EXPECT_TRUE(trackvault::TrackDatabasePassesCheck(root, &reason)) << "the checker survives it: " << reason;
  const std::string before = ReadFile(TrackDatabaseOf(root));
  {
    trackvault::VaultDevice device(root, "");
    EXPECT_FALSE(device.GetInfo()->IsSupported());
    EXPECT_NE(device.CreatePlaylist(u"Refused", nullptr, 0), kIPodOk);
  }
  EXPECT_TRUE(ReadFile(TrackDatabaseOf(root)) == before);
  const std::string log = ReadFile(platform::ProductLogFile());
  EXPECT_NE(log.find(root + " was read only in part (libgpod reported an error twice"), std::string::npos)
      << log;
}

// A checker that crashes, aborts or cannot be started: the sound database is not parsed in
// this process either.
TEST_F(TrackCheckTest, WithoutAnAnswerFromTheCheckTheDeviceIsReadOnly) {
  const std::string empty = fixture.folder() + "nochecker/";
  fs::create_directories(empty);
  struct Case {
    const char* name;
    std::string programFolder;
    std::string inReason;
  };
  const Case cases[] = {
      {"checker_missing", empty, ": the track database check ended with "},
      {"checker_crashes", DyingChecker("crashing", "SEGV"),
       ": the track database check ended with signal 11"},
      {"checker_aborts", DyingChecker("aborting", "ABRT"), ": the track database check ended with signal 6"},
  };
  for (const Case& c : cases) {
    const std::string root = MakeIPodWithTracks(c.name);
    ProgramFolderScope scope(c.programFolder);
    ExpectRefused(root, c.inReason, c.name);
  }
}

// A database that passed, or that this program wrote and read back, is not checked again
// until its content changes.
TEST_F(TrackCheckTest, ADatabaseIsCheckedAgainOnlyWhenItsFileChanged) {
  const std::string dying = DyingChecker("dying", "ABRT");
  const std::string root = MakeIPodWithTracks("remembered");
  const std::string database = TrackDatabaseOf(root);
  {
    trackvault::VaultDevice device(root, "");
    ASSERT_TRUE(device.GetInfo()->IsSupported());
  }
  {
    ProgramFolderScope scope(dying);
    trackvault::VaultDevice device(root, "");
    EXPECT_TRUE(device.GetInfo()->IsSupported()) << "the database that passed is remembered";
    EXPECT_EQ(device.CreatePlaylist(u"Written here", nullptr, 0), kIPodOk);
  }
  {
    ProgramFolderScope scope(dying);
    trackvault::VaultDevice device(root, "");
    EXPECT_TRUE(device.GetInfo()->IsSupported()) << "the database this program wrote is remembered";
    EXPECT_EQ(IPodFixture::DatabasePlaylists(root).size(), 2u);
  }
  // The content is what counts: the same bytes in a new file pass, other bytes under the same
  // size and time are a new database.
  std::string content = ReadFile(database);
  fs::remove(database);
  {
    std::ofstream out(database, std::ios::binary);
    out << content;
  }
  {
    ProgramFolderScope scope(dying);
    trackvault::VaultDevice device(root, "");
    EXPECT_TRUE(device.GetInfo()->IsSupported()) << "the same content in a new file";
  }
  struct stat before {};
  ASSERT_EQ(stat(database.c_str(), &before), 0);
  content.back() = static_cast<char>(content.back() ^ 0x01);
  {
    std::ofstream out(database, std::ios::binary);
    out << content;
  }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, database.c_str(), times, 0), 0);
  ProgramFolderScope scope(dying);
  trackvault::VaultDevice device(root, "");
  EXPECT_FALSE(device.GetInfo()->IsSupported()) << "other content under the same size and time";
}

}  // namespace
