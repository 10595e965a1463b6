#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "courier/jobs/profiles/profile_group.h"
#include "courier/jobs/profiles/profile_setting.h"

class I_SaveOptionXml;

// The store of output profiles: the groups of "Profile/ProfileGroup.xml", the built-in
// profiles of "Profile/Profile.xml" and the user's own of "Profile/UserProfile.xml", all in
// the data folder. The user file is read from the user's own folder when it has one there, and
// additions and deletions are written back to that folder at once. Main thread only.
class ConverterSettings {
 public:
  // Both folders end with "/"; an empty `userFolder` keeps the user file in `dataFolder`.
  explicit ConverterSettings(std::u16string dataFolder, std::u16string userFolder = {});
  ~ConverterSettings();
  ConverterSettings(const ConverterSettings&) = delete;
  ConverterSettings& operator=(const ConverterSettings&) = delete;

  // True when, after reading the three files, there is a user group, a group and a profile.
  bool Load();
  int GetProfileCount() const { return static_cast<int>(profiles.size()); }
  // No range check: callers stay within 0 .. count - 1.
  ProfileSetting* GetProfile(int index) const { return profiles[static_cast<std::size_t>(index)].get(); }
  // The first profile in store order with this id, or null.
  ProfileSetting* FindProfile(std::int32_t id) const;
  // A copy of `model` as a new user profile with a fresh id; null when a profile of that
  // name exists already (exact comparison), there is no user group, or the user file could not
  // be written (LastSaveFailed() tells; the store is then as before).
  ProfileSetting* AddProfile(const ProfileSetting& model);
  // Removes and frees a user profile; false for a built-in profile or one not in the store, and
  // when the user file could not be written (LastSaveFailed(); the profile stays).
  bool DeleteProfile(ProfileSetting* profile);
  // Whether the last addition or deletion failed because the user file could not be written.
  bool LastSaveFailed() const { return lastSaveFailed_; }
  bool IsEditableProfile(const ProfileSetting* profile) const;
  // Rewrites "Profile/UserProfile.xml" of the user's folder with every user-group profile.
  // False when nothing was written; an existing file that cannot be read is left as it is.
  bool SaveUserProfiles();

  const std::vector<std::unique_ptr<ProfileGroup>>& Groups() const { return groups; }
  const ProfileGroup* UserGroup() const { return userGroup; }
  std::int32_t NextProfileId() const { return nextProfileId; }

 private:
  void LoadGroups(I_SaveOptionXml* module, const std::u16string& path);
  void LoadProfiles(I_SaveOptionXml* module, const std::u16string& path);
  std::unique_ptr<ProfileSetting> ReadProfile(I_SaveOptionXml* module);
  static void WriteProfile(I_SaveOptionXml* module, const ProfileSetting& profile);
  std::u16string UserProfilePath() const;
  std::u16string UserProfileToRead() const;

  std::u16string dataFolder_;
  std::u16string userFolder_;
  bool lastSaveFailed_ = false;
  std::int32_t nextProfileId = 1000;  // highest id seen or handed out
  std::vector<std::unique_ptr<ProfileGroup>> groups;
  std::vector<std::unique_ptr<ProfileSetting>> profiles;
  ProfileGroup* userGroup = nullptr;  // the first group marked as user group
};

// What the settings dialogs say when the user file could not be written.
inline constexpr char kProfileNotSavedText[] =
    "The profile could not be saved: the profile file cannot be written.";
inline constexpr char kProfileNotDeletedText[] =
    "The profile could not be deleted: the profile file cannot be written.";

// The folders GetConverterSettings uses; the application sets them from its environment before
// the first window opens.
void SetConverterSettingsFolder(const std::u16string& dataFolder, const std::u16string& userFolder = {});
// The process's store, created and loaded on first use; empty when no data folder was set.
ConverterSettings* GetConverterSettings();

// "Groups" text to ids: split at ",", pieces trimmed, empty and non-numeric pieces skipped.
void ParseGroupIds(const std::u16string& text, ProfileSetting& profile);
std::u16string FormatGroupIds(const ProfileSetting& profile);

// The choice lists of a profile, read by the settings dialog.
// The non-empty pieces of `text` between the separators, untrimmed.
std::vector<std::u16string> SplitText(const std::u16string& text, const std::u16string& separator);
// Reads a typed picture size: "x" and "X" stand for "*", the "*" must follow the width
// directly; both sides even, 64 to 1920 wide and 64 to 1280 high.
bool ParseResolution(const std::u16string& text, std::int32_t& width, std::int32_t& height);
