#include "platform/remembered_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/temp_folder.h"

namespace {

// Each case sets its own file and leaves none set.
class RememberedFolders : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetRememberedFoldersFile(""); }
  platform::TempFolder temp_{"remembered"};
};

TEST_F(RememberedFolders, KeptInTheFileForTheNextStart) {
  const std::string file = temp_.path() + "folders.ini";
  const std::string music = temp_.path() + "music", backup = temp_.path() + "backup";
  mkdir(music.c_str(), 0700);
  mkdir(backup.c_str(), 0700);
  platform::SetRememberedFoldersFile(file);
  EXPECT_EQ(platform::RememberedFolder("music"), "");
  EXPECT_TRUE(platform::RememberFolder("music", music));
  EXPECT_TRUE(platform::RememberFolder("backup", backup));
  EXPECT_EQ(platform::RememberedFolder("music"), music + "/");

  platform::SetRememberedFoldersFile(file);  // as the next start reads it
  EXPECT_EQ(platform::RememberedFolder("music"), music + "/");
  EXPECT_EQ(platform::RememberedFolder("backup"), backup + "/");
  rmdir(backup.c_str());
  EXPECT_EQ(platform::RememberedFolder("backup"), "") << "a folder that is gone is not offered";
}

TEST_F(RememberedFolders, RefusesWhatTheFileCannotHold) {
  struct Case {
    const char* name;
    std::string kind, folder;
  } cases[] = {
      {"relative folder", "music", "music"},
      {"line break", "music", "/a\nb"},
      {"kind with =", "a=b", "/tmp"},
      {"empty kind", "", "/tmp"},
  };
  platform::SetRememberedFoldersFile(temp_.path() + "folders.ini");
  for (const Case& c : cases) EXPECT_FALSE(platform::RememberFolder(c.kind, c.folder)) << c.name;
}

TEST_F(RememberedFolders, AFileThatCannotBeWrittenIsReported) {
  // A folder where the file should be: it can never be replaced.
  const std::string file = temp_.path() + "folders.ini";
  mkdir(file.c_str(), 0700);
  platform::SetRememberedFoldersFile(file);
  EXPECT_FALSE(platform::RememberFolder("music", temp_.path()));
}

TEST_F(RememberedFolders, NothingIsKeptWithoutAFile) {
  platform::SetRememberedFoldersFile("");
  EXPECT_TRUE(platform::RememberFolder("music", temp_.path()));
  EXPECT_EQ(platform::RememberedFolder("music"), "");
}

}  // namespace
