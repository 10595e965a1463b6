// The user's profiles live in the user's own data folder: the shipped folder may be read-only
// and shared, and a save that cannot be written is reported, never taken as done.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "courier/jobs/profiles/converter_settings.h"
#include "jobs_test_support.h"
#include "platform/temp_folder.h"

namespace {

// Group 100 is the one marked as a user group, and UserFile puts its profile into it. The profile
// in kBuiltIn names group 1 instead, so the two files stay distinct in the store.
const char kGroups[] =
    "<?xml version=\"1.0\" ?>\n<Options><ProfileGroup><GroupId>100</GroupId><GroupName>User</GroupName>"
    "<UserGroup>1</UserGroup></ProfileGroup></Options>\n";
const char kBuiltIn[] =
    "<?xml version=\"1.0\" ?>\n<Options><Profile><ProfileId>1</ProfileId><Groups>1</Groups>"
    "<ProfileName>Built in</ProfileName></Profile></Options>\n";

// The name goes into the XML unescaped, so pass plain text without markup characters. The id is
// 1200 whatever the name, which lets a test find the profile with FindProfile(1200).
std::string UserFile(const std::string& name) {
  return "<?xml version=\"1.0\" ?>\n<Options><Profile><ProfileId>1200</ProfileId><Groups>100</Groups>"
         "<ProfileName>" +
         name + "</ProfileName></Profile></Options>\n";
}

class UserProfiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    // mkdir makes one level at a time, so "bundle/" has to come before "bundle/Profile/".
    // "user/Profile" is left out on purpose: one test expects the first save to create it, another
    // puts a plain file in its place.
    for (const char* folder : {"bundle/", "bundle/Profile/", "user/"})
      ASSERT_EQ(mkdir((temp_.path() + folder).c_str(), 0700), 0);
    WriteFile(Bundle("ProfileGroup.xml"), kGroups);
    WriteFile(Bundle("Profile.xml"), kBuiltIn);
  }
  std::string Bundle(const char* name) const { return temp_.path() + "bundle/Profile/" + name; }
  std::string User(const char* name) const { return temp_.path() + "user/Profile/" + name; }
  // Each call builds a new store from what is on disk, so a second call in a test stands for the
  // next program start.
  std::unique_ptr<ConverterSettings> Load() {
    auto store =
        std::make_unique<ConverterSettings>(U16(temp_.path() + "bundle/"), U16(temp_.path() + "user/"));
    store->Load();
    return store;
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  platform::TempFolder temp_{"jobs-user-profiles"};
};

TEST_F(UserProfiles, ReadFromTheUsersFolderFirstThenTheShippedOne) {
  struct Case {
    const char* name;
    const char* shipped;  // the bundle's user file, or null
    const char* mine;     // the user's own, or null
    const char* expected;
  } cases[] = {
      {"shipped only", "Shipped", nullptr, "Shipped"},
      {"both", "Shipped", "Mine", "Mine"},
      {"user's only", nullptr, "Mine", "Mine"},
  };
  for (const Case& c : cases) {
    // The cases share one temp folder, so files of the previous case must go first: otherwise
    // "user's only" would still find the shipped file of "both". The result is ignored because
    // there may be nothing to remove.
    std::remove(Bundle("UserProfile.xml").c_str());
    std::remove(User("UserProfile.xml").c_str());
    // Succeeds in the first pass and fails harmlessly afterwards, when the folder already exists.
    mkdir((temp_.path() + "user/Profile").c_str(), 0700);
    if (c.shipped) WriteFile(Bundle("UserProfile.xml"), UserFile(c.shipped));
    if (c.mine) WriteFile(User("UserProfile.xml"), UserFile(c.mine));
    auto store = Load();
    // One built-in profile plus one user profile. In the "both" case a count of 3 would mean the
    // two user files had been merged instead of one taking precedence.
    ASSERT_EQ(store->GetProfileCount(), 2) << c.name;
    EXPECT_EQ(U8(store->GetProfile(1)->ProfileName), c.expected) << c.name;
  }
}

TEST_F(UserProfiles, AnAddedProfileGoesToTheUsersFolderAndLeavesTheShippedFile) {
  WriteFile(Bundle("UserProfile.xml"), UserFile("Shipped"));
  auto store = Load();
  // A copy, so the new name does not touch the store's own built-in profile.
  ProfileSetting model = *store->GetProfile(0);
  model.ProfileName = u"Added";
  ASSERT_NE(store->AddProfile(model), nullptr);
  EXPECT_FALSE(store->LastSaveFailed());
  const std::string mine = ReadFile(User("UserProfile.xml"));
  EXPECT_TRUE(Has(mine, "Added")) << mine;
  EXPECT_TRUE(Has(mine, "Shipped")) << "the shipped user profiles stay the user's";
  EXPECT_EQ(ReadFile(Bundle("UserProfile.xml")), UserFile("Shipped"));
  // Built in, Shipped and Added: the fresh store must find all three.
  EXPECT_EQ(Load()->GetProfileCount(), 3) << "read back at the next start";
}

TEST_F(UserProfiles, ASaveThatCannotBeWrittenIsReportedAndChangesNothing) {
  WriteFile(Bundle("UserProfile.xml"), UserFile("Shipped"));
  // A file where the user's profile folder should be: nothing can be written below it.
  WriteFile(temp_.path() + "user/Profile", "in the way");
  auto store = Load();
  ProfileSetting model = *store->GetProfile(0);
  model.ProfileName = u"Added";
  // Taken before the failing add, to show that a refused profile uses up no id.
  const std::int32_t nextId = store->NextProfileId();
  EXPECT_EQ(store->AddProfile(model), nullptr);
  EXPECT_TRUE(store->LastSaveFailed());
  EXPECT_EQ(store->GetProfileCount(), 2) << "not kept in memory as if saved";
  EXPECT_EQ(store->NextProfileId(), nextId);

  ProfileSetting* shipped = store->FindProfile(1200);
  ASSERT_NE(shipped, nullptr);
  // The profile came from the shipped file, but deleting it still means a save into the user's
  // folder, which is blocked here.
  EXPECT_FALSE(store->DeleteProfile(shipped));
  EXPECT_TRUE(store->LastSaveFailed());
  EXPECT_EQ(store->FindProfile(1200), shipped) << "still in the file, so still in the store";
  EXPECT_EQ(store->GetProfileCount(), 2);

  // A refusal for another reason is no failed save.
  EXPECT_EQ(store->AddProfile(*shipped), nullptr) << "the name exists";
  // The failed delete above left this flag true, so the refused add has to clear it.
  EXPECT_FALSE(store->LastSaveFailed());

  // Once the folder can be written, the same steps succeed.
  std::remove((temp_.path() + "user/Profile").c_str());
  // The last use of this pointer, as its profile now leaves the store.
  EXPECT_TRUE(store->DeleteProfile(shipped));
  EXPECT_FALSE(store->LastSaveFailed());
  EXPECT_NE(store->AddProfile(model), nullptr);
}

}  // namespace
