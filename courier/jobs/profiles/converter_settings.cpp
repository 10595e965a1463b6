/*
 * Loads converter profiles and their groups from three XML files into memory and writes the user's
 * own profiles back after an addition or deletion. One key table drives both reading and writing
 * of a profile node, so the two stay in step. Load has to come before such changes: they need the
 * user group it finds, and new ids continue from the highest one it read. A change is made in
 * memory first, then saved, and undone if the save fails. GetConverterSettings hands out one
 * shared store, built from the folders given to SetConverterSettingsFolder.
 */
#include "courier/jobs/profiles/converter_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/product_log.h"
#include "platform/text.h"
#include "platform/user_data_folder.h"
#include "plug/i_save_option_xml.h"
#include "plug/plug_auto_ptr.h"

namespace {

// These are appended to the folder strings as they stand, so a folder has to end with its
// separator.
constexpr const char16_t* kGroupFile = u"Profile/ProfileGroup.xml";
constexpr const char16_t* kProfileFile = u"Profile/Profile.xml";
constexpr const char16_t* kUserProfileFile = u"Profile/UserProfile.xml";
constexpr const char16_t* kGroupNode = u"ProfileGroup";
constexpr const char16_t* kProfileNode = u"Profile";

// One key of a profile node, in file order; exactly one of the two fields is set, except
// for "Groups", which has neither and is handled on its own.
struct ProfileKey {
  const char16_t* key;
  std::int32_t ProfileSetting::*number;
  std::u16string ProfileSetting::*text;
};

// WriteProfile emits the keys in this order. A field missing here is neither loaded nor saved.
const ProfileKey kProfileKeys[] = {
    {u"ProfileId", &ProfileSetting::ProfileId, nullptr},
    {u"Groups", nullptr, nullptr},
    {u"ProfileName", nullptr, &ProfileSetting::ProfileName},
    {u"FormatExt", nullptr, &ProfileSetting::FormatExt},
    {u"FormatName", nullptr, &ProfileSetting::FormatName},
    {u"AudioFormat", &ProfileSetting::AudioFormat, nullptr},
    {u"VideoCodecName", nullptr, &ProfileSetting::VideoCodecName},
    {u"Width", &ProfileSetting::Width, nullptr},
    {u"Height", &ProfileSetting::Height, nullptr},
    {u"KeepOriFrameRate", &ProfileSetting::KeepOriFrameRate, nullptr},
    {u"FrameRate", &ProfileSetting::FrameRate, nullptr},
    {u"VideoBitRate", &ProfileSetting::VideoBitRate, nullptr},
    {u"AudioCodecName", nullptr, &ProfileSetting::AudioCodecName},
    {u"SampleRate", &ProfileSetting::SampleRate, nullptr},
    {u"AudioBitRate", &ProfileSetting::AudioBitRate, nullptr},
    {u"Channel", &ProfileSetting::Channel, nullptr},
    {u"ExtraParam", nullptr, &ProfileSetting::ExtraParam},
    {u"Resolutions", nullptr, &ProfileSetting::Resolutions},
    {u"FrameRates", nullptr, &ProfileSetting::FrameRates},
    {u"VideoCodecs", nullptr, &ProfileSetting::VideoCodecs},
    {u"VideoBitRates", nullptr, &ProfileSetting::VideoBitRates},
    {u"SampleRates", nullptr, &ProfileSetting::SampleRates},
    {u"Channels", nullptr, &ProfileSetting::Channels},
    {u"AudioCodecs", nullptr, &ProfileSetting::AudioCodecs},
    {u"AudioBitRates", nullptr, &ProfileSetting::AudioBitRates},
};
static_assert(std::size(kProfileKeys) == 25);

bool IsBlank(char16_t c) { return c <= u' '; }

// A file that is there and holds something: saving over it after it failed to open would
// throw the user's profiles away.
bool HasContent(const std::u16string& path) {
  // Errs towards true: a path that cannot be examined or opened, or is no regular file, counts as
  // having content. Only a missing file, or one with nothing but spaces, tabs and line ends, gives
  // false.
  const std::string narrow = platform::Utf16ToUtf8(path);
  struct stat info {};
  if (stat(narrow.c_str(), &info) != 0) return errno != ENOENT;
  if (!S_ISREG(info.st_mode)) return true;
  std::ifstream in(narrow, std::ios::binary);
  if (!in) return true;
  for (char c; in.get(c);) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
  }
  return false;
}

std::u16string g_dataFolder;
std::u16string g_userFolder;

}  // namespace

// Appends to groupIds without clearing it. " 3, x,,12" adds 3 and 12: "x" has no digits and the
// empty piece is passed over.
void ParseGroupIds(const std::u16string& text, ProfileSetting& profile) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(u',', start);
    // The last piece ends at the text's end; start then becomes size + 1, which ends the loop.
    if (comma == std::u16string::npos) comma = text.size();
    std::size_t first = start, last = comma;
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    if (first < last) {
      // A piece that is not a decimal 32-bit number is skipped: one bad id must not cost
      // the rest of the profiles.
      const std::string piece = platform::Utf16ToUtf8(std::u16string_view(text).substr(first, last - first));
      // strtoll reports overflow through errno but does not reset it on success, so an older error
      // would reject a good id.
      errno = 0;
      char* end = nullptr;
      const long long id = std::strtoll(piece.c_str(), &end, 10);
      if (end != piece.c_str() && *end == '\0' && errno == 0 && id >= INT32_MIN && id <= INT32_MAX)
        profile.groupIds.push_back(static_cast<std::int32_t>(id));
    }
    start = comma + 1;
  }
}

// Empty pieces are dropped: "a||b" split at "|" gives "a" and "b".
std::vector<std::u16string> SplitText(const std::u16string& text, const std::u16string& separator) {
  std::vector<std::u16string> pieces;
  // find would match an empty separator at start every time and the loop would never advance.
  if (separator.empty()) {
    if (!text.empty()) pieces.push_back(text);
    return pieces;
  }
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t at = text.find(separator, start);
    const std::size_t end = at == std::u16string::npos ? text.size() : at;
    if (end > start) pieces.push_back(text.substr(start, end - start));
    if (at == std::u16string::npos) break;
    start = at + separator.size();
  }
  return pieces;
}

// Accepts "1280x720", "1280X720" or "1280*720". Both sides must be even, the width 64 to 1920 and
// the height 64 to 1280; otherwise the result is false and the output arguments stay untouched.
bool ParseResolution(const std::u16string& text, std::int32_t& width, std::int32_t& height) {
  std::string narrow = platform::Utf16ToUtf8(text);
  for (char& c : narrow)
    if (c == 'x' || c == 'X') c = '*';
  int w = 0, h = 0;
  if (std::sscanf(narrow.c_str(), "%d*%d", &w, &h) != 2) return false;
  if (w % 2 != 0 || h % 2 != 0 || w < 64 || w > 1920 || h < 64 || h > 1280) return false;
  width = w;
  height = h;
  return true;
}

// The counterpart of ParseGroupIds: ids 3 and 12 become "3,12", and no ids give an empty text.
std::u16string FormatGroupIds(const ProfileSetting& profile) {
  std::string text;
  for (std::size_t i = 0; i < profile.groupIds.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(profile.groupIds[i]);
  }
  return platform::Utf8ToUtf16(text);
}

ConverterSettings::ConverterSettings(std::u16string dataFolder, std::u16string userFolder)
    : dataFolder_(std::move(dataFolder)), userFolder_(std::move(userFolder)) {}
ConverterSettings::~ConverterSettings() = default;

bool ConverterSettings::Load() {
  PlugPtr<I_SaveOptionXml> module;
  if (module.Create("SaveOptionXml")) {
    LoadGroups(module.get(), dataFolder_ + kGroupFile);
    LoadProfiles(module.get(), dataFolder_ + kProfileFile);
    // The user's profiles come last, so FindProfile, which takes the first match, prefers a
    // shipped profile when ids collide.
    LoadProfiles(module.get(), UserProfileToRead());
  }
  // Profiles without an id get theirs only now, above every id of all three files, so
  // that no later profile of the files and no added one can share it.
  for (const auto& profile : profiles) {
    // With the counter at 9 after loading, the first profile without an id gets 10, the next 11.
    if (profile->ProfileId == 0) profile->ProfileId = ++nextProfileId;
  }
  // False does not mean empty: whatever was read stays in the store.
  return userGroup != nullptr && !groups.empty() && !profiles.empty();
}

void ConverterSettings::LoadGroups(I_SaveOptionXml* module, const std::u16string& path) {
  if (!module->Open(path.c_str())) return;
  if (!module->FirstNode(kGroupNode)) return;
  do {
    auto group = std::make_unique<ProfileGroup>();
    module->GetInt(u"GroupId", &group->GroupId);
    group->GroupName = module->GetText(u"GroupName");
    module->GetInt(u"UserGroup", &group->UserGroup);
    // The first flagged group wins. The raw pointer stays valid because moving the unique_ptr into
    // the vector does not move the group itself.
    if (userGroup == nullptr && group->UserGroup != 0) userGroup = group.get();
    groups.push_back(std::move(group));
  } while (module->NextNode());
}

void ConverterSettings::LoadProfiles(I_SaveOptionXml* module, const std::u16string& path) {
  if (!module->Open(path.c_str())) return;
  if (!module->FirstNode(kProfileNode)) return;
  do {
    if (auto profile = ReadProfile(module)) profiles.push_back(std::move(profile));
  } while (module->NextNode());
}

std::unique_ptr<ProfileSetting> ConverterSettings::ReadProfile(I_SaveOptionXml* module) {
  // LoadProfiles skips the null returned for a disabled node.
  if (module->GetIntValue(u"Disabled") != 0) return nullptr;
  auto profile = std::make_unique<ProfileSetting>();
  for (const ProfileKey& key : kProfileKeys) {
    if (key.number) {
      module->GetInt(key.key, &((*profile).*key.number));
    } else if (key.text) {
      (*profile).*key.text = module->GetText(key.key);
    } else {
      ParseGroupIds(module->GetText(key.key), *profile);
    }
  }
  // Keeps the counter at the highest id read so far, which Load and AddProfile build on.
  if (nextProfileId < profile->ProfileId) nextProfileId = profile->ProfileId;
  return profile;
}

void ConverterSettings::WriteProfile(I_SaveOptionXml* module, const ProfileSetting& profile) {
  module->AddNode(kProfileNode);
  for (const ProfileKey& key : kProfileKeys) {
    if (key.number) {
      module->SetInt(key.key, profile.*key.number);
    } else if (key.text) {
      module->SetText(key.key, (profile.*key.text).c_str());
    } else {
      module->SetText(key.key, FormatGroupIds(profile).c_str());
    }
  }
}

std::u16string ConverterSettings::UserProfilePath() const {
  return (userFolder_.empty() ? dataFolder_ : userFolder_) + kUserProfileFile;
}

// May name another file than UserProfilePath, so reading and writing locations have to be kept
// apart.
std::u16string ConverterSettings::UserProfileToRead() const {
  return platform::Utf8ToUtf16(platform::DataFileToRead(platform::Utf16ToUtf8(userFolder_),
                                                        platform::Utf16ToUtf8(dataFolder_),
                                                        platform::Utf16ToUtf8(kUserProfileFile)));
}

// The store keeps ownership. The pointer survives additions, as the vector holds unique_ptrs, but
// not the deletion of that profile.
ProfileSetting* ConverterSettings::FindProfile(std::int32_t id) const {
  for (const auto& profile : profiles) {
    if (profile->ProfileId == id) return profile.get();
  }
  return nullptr;
}

// Null has two meanings, told apart by lastSaveFailed_: false when there is no user group or the
// name is taken by any loaded profile, true when the save failed.
ProfileSetting* ConverterSettings::AddProfile(const ProfileSetting& model) {
  lastSaveFailed_ = false;
  if (userGroup == nullptr) return nullptr;
  for (const auto& profile : profiles) {
    if (profile->ProfileName == model.ProfileName) return nullptr;
  }
  auto added = std::make_unique<ProfileSetting>(model);
  // The copy leaves the model's groups and joins the user group alone, which makes it editable and
  // gets it saved.
  added->groupIds = {userGroup->GroupId};
  added->ProfileId = ++nextProfileId;
  ProfileSetting* result = added.get();
  profiles.push_back(std::move(added));
  lastSaveFailed_ = !SaveUserProfiles();
  if (lastSaveFailed_) {
    // Kept only in memory, the profile would seem saved and be gone at the next start.
    profiles.pop_back();
    --nextProfileId;
    return nullptr;
  }
  return result;
}

// After true the profile is destroyed and the caller's pointer dangles; after false a stored
// profile is still there.
bool ConverterSettings::DeleteProfile(ProfileSetting* profile) {
  lastSaveFailed_ = false;
  if (!IsEditableProfile(profile)) return false;
  auto found =
      std::find_if(profiles.begin(), profiles.end(), [&](const auto& p) { return p.get() == profile; });
  if (found == profiles.end()) return false;
  // Taken out before the erase, which would otherwise destroy it and leave nothing to put back.
  std::unique_ptr<ProfileSetting> doomed = std::move(*found);
  // Saving does not alter the vector, so this position stays valid and a restored profile returns
  // to its old place.
  const auto at = profiles.erase(found);
  lastSaveFailed_ = !SaveUserProfiles();
  if (lastSaveFailed_) {
    // The file still holds it, so the store does too.
    profiles.insert(at, std::move(doomed));
    return false;
  }
  return true;
}

bool ConverterSettings::IsEditableProfile(const ProfileSetting* profile) const {
  return profile != nullptr && userGroup != nullptr && profile->InGroup(userGroup->GroupId);
}

// Rewrites the whole file from memory with the profiles of the user group; shipped ones outside it
// are left out.
bool ConverterSettings::SaveUserProfiles() {
  if (userGroup == nullptr) return false;
  PlugPtr<I_SaveOptionXml> module;
  if (!module.Create("SaveOptionXml")) return false;
  const std::u16string path = UserProfilePath();
  // Until the first save the user's profiles came from the shipped file: one that cannot be
  // read is not replaced either.
  const std::u16string from = UserProfileToRead();
  auto refused = [&path](const char* why) {
    platform::ProductLog("the user profiles could not be written to " + platform::Utf16ToUtf8(path) + ": " +
                         why);
    return false;
  };
  if (from != path && !module->Open(from.c_str()) && HasContent(from))
    return refused("the shipped file cannot be read");
  // Save takes no path, so this open has to follow the one of the shipped file. A missing or blank
  // file passes, which lets the first save create it.
  if (!module->Open(path.c_str()) && HasContent(path)) return refused("the file there cannot be read");
  module->Clear();
  for (const auto& profile : profiles) {
    if (profile->InGroup(userGroup->GroupId)) WriteProfile(module.get(), *profile);
  }
  // refused logs and returns false, so the result is true only if Save succeeds.
  return module->Save() || refused("the save failed");
}

// Has to run before the first GetConverterSettings call; the store copies the folders when it is
// built and ignores later changes.
void SetConverterSettingsFolder(const std::u16string& dataFolder, const std::u16string& userFolder) {
  g_dataFolder = dataFolder;
  g_userFolder = userFolder;
}

// Never null. Load is tried once, on the first call, and its result is not reported here.
ConverterSettings* GetConverterSettings() {
  // Lives until the library is unloaded, as the profile pointers in combo boxes rely on.
  static std::unique_ptr<ConverterSettings> settings;
  if (!settings) {
    settings = std::make_unique<ConverterSettings>(g_dataFolder, g_userFolder);
    // Without a data folder the store stays empty rather than read the working folder.
    if (!g_dataFolder.empty()) settings->Load();
  }
  return settings.get();
}
