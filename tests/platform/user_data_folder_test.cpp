#include "platform/user_data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/temp_folder.h"

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserDataFolder, FollowsXdgDataHomeElseTheHomeFolder) {
  struct Case {
    const char* name;
    const char* dataHome;
    const char* expected;
  } cases[] = {
      {"set", "/data/me", "/data/me/Corvana Studio/Corvana ClipMorph/"},
      {"set with slash", "/data/me/", "/data/me/Corvana Studio/Corvana ClipMorph/"},
      {"unset", nullptr, "/home/someone/.local/share/Corvana Studio/Corvana ClipMorph/"},
      {"relative, so ignored", "data", "/home/someone/.local/share/Corvana Studio/Corvana ClipMorph/"},
  };
  ScopedEnv home("HOME", "/home/someone");
  for (const Case& c : cases) {
    ScopedEnv data("XDG_DATA_HOME", c.dataHome);
    EXPECT_EQ(platform::UserDataFolder("Corvana Studio", "Corvana ClipMorph"), c.expected) << c.name;
  }
}

TEST(UserDataFolder, MakesTheWholePathOnlyForItsUser) {
  platform::TempFolder temp("user-data");
  const std::string folder = temp.path() + "a/b c/d/";
  ASSERT_TRUE(platform::MakeFolderPath(folder));
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(platform::MakeFolderPath(folder)) << "an existing folder is fine";
  std::ofstream(temp.path() + "file") << "x";
  EXPECT_FALSE(platform::MakeFolderPath(temp.path() + "file/"));
  EXPECT_FALSE(platform::MakeFolderPath(temp.path() + "file/below/"));
}

TEST(UserDataFolder, ReadsTheUsersCopyFirst) {
  platform::TempFolder temp("user-data");
  const std::string user = temp.path() + "user/", bundle = temp.path() + "bundle/";
  ASSERT_TRUE(platform::MakeFolderPath(user + "Profile/"));
  std::ofstream(user + "Profile/mine.xml") << "x";
  EXPECT_EQ(platform::DataFileToRead(user, bundle, "Profile/mine.xml"), user + "Profile/mine.xml");
  EXPECT_EQ(platform::DataFileToRead(user, bundle, "Profile/shipped.xml"), bundle + "Profile/shipped.xml");
  EXPECT_EQ(platform::DataFileToRead("", bundle, "Profile/mine.xml"), bundle + "Profile/mine.xml");
}

// Libraries find the running product's folder only once the product has named it.
TEST(UserDataFolder, TheProductsFolderIsTheOneItNamed) {
  EXPECT_EQ(platform::ProductUserFolder(), "") << "no product runs in this process";
  struct Case {
    const char* name;
    std::string named, expected;
  };
  const Case cases[] = {
      {"with_slash", "/home/me/.local/share/Corvana Studio/Corvana ClipMorph/",
       "/home/me/.local/share/Corvana Studio/Corvana ClipMorph/"},
      {"without_slash", "/home/me/data", "/home/me/data/"},
      {"none_again", "", ""},
  };
  for (const Case& c : cases) {
    platform::SetProductUserFolder(c.named);
    EXPECT_EQ(platform::ProductUserFolder(), c.expected) << c.name;
  }
}

}  // namespace
