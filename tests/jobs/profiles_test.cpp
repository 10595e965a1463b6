/*
 * Writes small XML files into a temporary folder, lets ConverterSettings load them, and checks
 * what the store holds, hands out and writes back. The text builders make the group and profile
 * files, the fixture's writers put them in the Profile subfolder, and LoadStore reads that folder
 * into a new store, so files have to be written before it is called. A second LoadStore shows what
 * the first store left on disk. The bundle case and the process store case use no files written
 * here.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "courier/jobs/profiles/converter_settings.h"
#include "jobs_test_support.h"
#include "platform/temp_folder.h"

namespace {

// A `user` of 1 marks a user group, the kind that added profiles go into; 0 marks a built-in one.
struct GroupRow {
  int id;
  const char* name;
  int user;
};

// Names go into the XML unescaped, so a row's name must not contain `<` or `&`.
std::string GroupsXml(const std::vector<GroupRow>& groups) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Options>\n";
  for (const GroupRow& g : groups)
    xml += "<ProfileGroup><GroupId>" + std::to_string(g.id) + "</GroupId><GroupName>" + g.name +
           "</GroupName><UserGroup>" + std::to_string(g.user) + "</UserGroup></ProfileGroup>\n";
  return xml + "</Options>\n";
}

// One <Profile> node; `id` empty leaves the key out, `extra` adds raw keys.
std::string ProfileXml(const std::string& id, const std::string& groups, const std::string& name,
                       const std::string& extra = "") {
  std::string xml = "<Profile>";
  // A missing key and an id of "0" are different inputs; IdsAndDisabledNodes uses both and expects
  // a fresh id for each.
  if (!id.empty()) xml += "<ProfileId>" + id + "</ProfileId>";
  // The width and extension are fixed because AddDeleteAndSaveRoundTrip looks for 320 and .mp4
  // after a reload.
  return xml + "<Groups>" + groups + "</Groups><ProfileName>" + name +
         "</ProfileName><FormatExt>.mp4</FormatExt><FormatName>mp4</FormatName><Width>320</Width>" + extra +
         "</Profile>\n";
}

std::string ProfilesXml(const std::vector<std::string>& nodes) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Options>\n";
  for (const std::string& node : nodes) xml += node;
  return xml + "</Options>\n";
}

class Profiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty path the files would land in a Profile folder under the working directory, so
    // the test stops here.
    ASSERT_FALSE(temp_.path().empty());
    ASSERT_EQ(mkdir((temp_.path() + "Profile").c_str(), 0700), 0);
  }
  std::string File(const char* name) const { return temp_.path() + "Profile/" + name; }
  void WriteGroups(const std::vector<GroupRow>& groups) {
    WriteFile(File("ProfileGroup.xml"), GroupsXml(groups));
  }
  void WriteProfiles(const std::vector<std::string>& nodes) {
    WriteFile(File("Profile.xml"), ProfilesXml(nodes));
  }
  void WriteUserProfiles(const std::vector<std::string>& nodes) {
    WriteFile(File("UserProfile.xml"), ProfilesXml(nodes));
  }
  // Returns the store even when Load fails, so a test can look at what a failed load leaves. Each
  // call makes a separate store that shares only the files with earlier ones.
  std::unique_ptr<ConverterSettings> LoadStore(bool* loaded = nullptr) {
    auto store = std::make_unique<ConverterSettings>(U16(temp_.path()));
    const bool ok = store->Load();
    if (loaded) *loaded = ok;
    return store;
  }
  // Keeps store order, so comparing the result checks the load order as well as the names.
  std::vector<std::string> Names(const ConverterSettings& store) {
    std::vector<std::string> names;
    for (int i = 0; i < store.GetProfileCount(); ++i) names.push_back(U8(store.GetProfile(i)->ProfileName));
    return names;
  }

  // gtest builds a new fixture object for each test, so files of one test don't reach the next.
  platform::TempFolder temp_{"jobs-profiles"};
};

TEST_F(Profiles, BundledProfilesOfBothProductsLoad) {
  for (const char* product : {"Corvana ClipMorph", "Corvana iPhone Tone Forge"}) {
    ConverterSettings store(U16(std::string(SUITE_BUNDLE_DIR) + "/sys/soft/" + product + "/"));
    ASSERT_TRUE(store.Load()) << product;
    ASSERT_NE(store.UserGroup(), nullptr) << product;
    // Proves that the .m4r checks inside the loop ran at least once; without it, a bundle with no
    // ringtone profile would pass.
    bool hasRingtone = false;
    for (int i = 0; i < store.GetProfileCount(); ++i) {
      const ProfileSetting* p = store.GetProfile(i);
      EXPECT_FALSE(p->FormatExt.empty()) << product << " " << U8(p->ProfileName);
      EXPECT_FALSE(p->AudioCodecs.empty()) << product << " " << U8(p->ProfileName);
      EXPECT_FALSE(p->InGroup(store.UserGroup()->GroupId)) << "built-in profile in the user group";
      // Holds in both directions: a profile has video codecs exactly when its AudioFormat is 0.
      EXPECT_EQ(p->AudioFormat == 0, !p->VideoCodecs.empty()) << U8(p->ProfileName);
      if (p->FormatExt == u".m4r") {
        hasRingtone = true;
        EXPECT_EQ(p->FormatName, u"ipod");
        EXPECT_EQ(p->AudioCodecName, u"libfaac");
        EXPECT_EQ(p->SampleRate, 44100);
        EXPECT_EQ(p->AudioBitRate, 64000);
        EXPECT_EQ(p->Channel, 2);
      }
      // FindProfile returns the first profile with an id, so a later duplicate would get a
      // different pointer here.
      EXPECT_EQ(store.FindProfile(p->ProfileId), p) << "ids of the bundled profiles are unique";
    }
    EXPECT_TRUE(hasRingtone) << product;
  }
}

TEST_F(Profiles, MissingFilesGiveAnEmptyStore) {
  bool loaded = true;
  auto store = LoadStore(&loaded);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(store->GetProfileCount(), 0);
  EXPECT_EQ(store->UserGroup(), nullptr);
  EXPECT_EQ(store->AddProfile(ProfileSetting{}), nullptr) << "no user group to add to";
}

TEST_F(Profiles, IdsAndDisabledNodes) {
  WriteGroups({{1, "Video", 0}, {100, "User", 1}});
  WriteProfiles({ProfileXml("5", "1", "A"), ProfileXml("", "1", "NoId"),
                 ProfileXml("1500", "1", "Off", "<Disabled>1</Disabled>"), ProfileXml("7", "1", "B"),
                 ProfileXml("7", "1", "SameIdLater"), ProfileXml("0", "1", "ZeroId")});
  bool loaded = false;
  auto store = LoadStore(&loaded);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(Names(*store), (std::vector<std::string>{"A", "NoId", "B", "SameIdLater", "ZeroId"}));
  EXPECT_EQ(U8(store->FindProfile(7)->ProfileName), "B") << "the first of equal ids wins";
  // Profiles without an id get fresh ids above every id of the files: never the id of
  // another profile, as their position would be.
  const std::int32_t noId = store->GetProfile(1)->ProfileId;
  const std::int32_t zeroId = store->GetProfile(4)->ProfileId;
  // The highest id that counts is 7, yet numbering starts at 1001: fresh ids stay above 1000 even
  // when the files use only low ones.
  EXPECT_EQ(noId, 1001);
  EXPECT_EQ(zeroId, 1002);
  // NextProfileId gives the last id handed out, not the one to come; the add below gets 1003.
  EXPECT_EQ(store->NextProfileId(), 1002) << "the disabled 1500 does not count";
  ProfileSetting model = *store->GetProfile(0);
  model.ProfileName = u"Mine";
  ProfileSetting* added = store->AddProfile(model);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->ProfileId, 1003);
}

TEST_F(Profiles, HighIdRaisesTheNextId) {
  WriteGroups({{100, "User", 1}});
  WriteProfiles({ProfileXml("1500", "1", "A"), ProfileXml("12", "1", "B")});
  auto store = LoadStore();
  ProfileSetting model = *store->GetProfile(1);
  model.ProfileName = u"C";
  // The model still carries id 12, but the add replaces it with one above the highest loaded id:
  // 1500 + 1.
  EXPECT_EQ(store->AddProfile(model)->ProfileId, 1501);
}

TEST_F(Profiles, GroupsTexts) {
  // Pieces are split at commas and trimmed, and empty ones are skipped. A piece counts only if all
  // of it is a number that fits 32 bits, so "3a" and 99999999999 are dropped while their
  // neighbours stay.
  struct Case {
    const char* text;
    std::vector<std::int32_t> ids;
  } cases[] = {
      {"1", {1}},          {" 1 , ,2 ,3", {1, 2, 3}}, {"", {}},
      {",,", {}},          {"-4,12", {-4, 12}},       {"1,x,3", {1, 3}},
      {"2,3a, 4", {2, 4}}, {"99999999999,5", {5}},
  };
  for (const Case& c : cases) {
    ProfileSetting profile;
    ParseGroupIds(U16(c.text), profile);
    EXPECT_EQ(profile.groupIds, c.ids) << "\"" << c.text << "\"";
  }
  ProfileSetting profile;
  profile.groupIds = {3, -1, 100};
  EXPECT_EQ(FormatGroupIds(profile), u"3,-1,100");
}

TEST_F(Profiles, BadGroupsPieceDoesNotStopTheLoad) {
  WriteGroups({{1, "Video", 0}, {100, "User", 1}});
  WriteProfiles({ProfileXml("1", "1,oops", "A"), ProfileXml("2", "1", "B")});
  auto store = LoadStore();
  EXPECT_EQ(Names(*store), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(store->GetProfile(0)->groupIds, std::vector<std::int32_t>{1});
}

TEST_F(Profiles, FirstUserGroupWins) {
  // The last row repeats id 50 with a user flag of 0; it must neither replace the first row nor
  // clear its role.
  WriteGroups({{1, "Video", 0}, {50, "Mine", 1}, {60, "Other", 1}, {50, "Again", 0}});
  auto store = LoadStore();
  ASSERT_NE(store->UserGroup(), nullptr);
  EXPECT_EQ(U8(store->UserGroup()->GroupName), "Mine");
  EXPECT_EQ(store->Groups().size(), 4u) << "groups of equal id are all kept";
}

TEST_F(Profiles, AddDeleteAndSaveRoundTrip) {
  WriteGroups({{1, "Video", 0}, {100, "User", 1}});
  WriteProfiles({ProfileXml("1", "1", "Built In",
                            "<ExtraParam>-x</ExtraParam><FrameRates>-1$Keep,30$30</FrameRates>")});
  WriteUserProfiles({ProfileXml("1200", "100", "Saved Before"), ProfileXml("1201", "", "No Group")});
  auto store = LoadStore();
  ASSERT_EQ(store->GetProfileCount(), 3);
  ProfileSetting* builtIn = store->GetProfile(0);
  EXPECT_FALSE(store->IsEditableProfile(builtIn));
  EXPECT_FALSE(store->DeleteProfile(builtIn));
  EXPECT_FALSE(store->DeleteProfile(store->GetProfile(2))) << "a profile of no group is no user profile";

  EXPECT_EQ(store->AddProfile(*builtIn), nullptr) << "same name";
  ProfileSetting model = *builtIn;
  model.ProfileName = u"built in";
  ProfileSetting* added = store->AddProfile(model);
  ASSERT_NE(added, nullptr) << "names differing in case are different";
  // The highest id over both files is 1201, so the new profile gets 1202.
  EXPECT_EQ(added->ProfileId, 1202);
  // The model was in group 1; adding replaces its groups with the user group alone.
  EXPECT_EQ(added->groupIds, std::vector<std::int32_t>{100});
  EXPECT_EQ(added->ExtraParam, u"-x");
  EXPECT_EQ(added->FrameRates, u"-1$Keep,30$30");
  EXPECT_TRUE(store->IsEditableProfile(added));

  // Nothing saved explicitly before this, so the reload shows that AddProfile writes the user file
  // itself.
  auto reloaded = LoadStore();
  EXPECT_EQ(Names(*reloaded), (std::vector<std::string>{"Built In", "Saved Before", "built in"}))
      << "only user-group profiles are written";
  const ProfileSetting* copy = reloaded->FindProfile(1202);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->FrameRates, u"-1$Keep,30$30");
  EXPECT_EQ(copy->Width, 320);
  EXPECT_EQ(copy->FormatExt, u".mp4");

  // The copy has the same id and name as a stored profile, so the refusal shows that DeleteProfile
  // goes by address, not by content.
  ProfileSetting outsider = *added;
  EXPECT_FALSE(store->DeleteProfile(&outsider)) << "not in the store";
  EXPECT_TRUE(store->DeleteProfile(store->FindProfile(1200)));
  // `added` is used after another profile was deleted, so the store must keep its profiles at
  // fixed addresses.
  EXPECT_TRUE(store->DeleteProfile(added));
  EXPECT_EQ(ReadFile(File("UserProfile.xml")).find("<Profile>"), std::string::npos);
  EXPECT_EQ(LoadStore()->GetProfileCount(), 1);
}

TEST_F(Profiles, UnreadableUserFileIsNeverOverwritten) {
  WriteGroups({{100, "User", 1}});
  WriteProfiles({ProfileXml("1", "1", "A")});
  // The text breaks off inside an element, so it can't be parsed, yet it still holds a user's
  // profile name.
  const std::string broken = "<?xml version=\"1.0\" ?>\n<Options><Profile><ProfileName>Mine";
  WriteFile(File("UserProfile.xml"), broken);
  auto store = LoadStore();
  ProfileSetting model = *store->GetProfile(0);
  model.ProfileName = u"New";
  EXPECT_EQ(store->AddProfile(model), nullptr) << "not saved, so not added";
  EXPECT_TRUE(store->LastSaveFailed());
  EXPECT_EQ(store->FindProfile(store->NextProfileId() + 1), nullptr);
  // A direct save is refused too, so the guard covers saving itself and not just AddProfile.
  EXPECT_FALSE(store->SaveUserProfiles());
  EXPECT_EQ(ReadFile(File("UserProfile.xml")), broken);
}

}  // namespace

namespace {

// The process's store: loaded once from the folder the application named (the test
// environment's copy of the bundle's profiles), whichever case used it first.
TEST(ProcessStore, LoadedOnFirstUseOnly) {
  ConverterSettings* store = GetConverterSettings();
  ASSERT_NE(store, nullptr);
  EXPECT_GT(store->GetProfileCount(), 0);
  // The folder is changed only after the first use; the same pointer and a filled store show that
  // the new folder is ignored from then on.
  SetConverterSettingsFolder(u"/nonexistent/");
  EXPECT_EQ(GetConverterSettings(), store);
  EXPECT_GT(GetConverterSettings()->GetProfileCount(), 0) << "no second load";
}

}  // namespace
