/*
 * Tests group membership by linear search and builds the fixed profile for ringtones.
 */
#include "courier/jobs/profiles/profile_setting.h"

#include <algorithm>

bool ProfileSetting::InGroup(std::int32_t groupId) const {
  return std::find(groupIds.begin(), groupIds.end(), groupId) != groupIds.end();
}

ProfileSetting RingtoneProfileSetting() {
  // Fields not set here keep their defaults: id 0, no groups, empty choice lists.
  ProfileSetting profile;
  profile.FormatExt = u".m4r";
  profile.FormatName = u"ipod";
  profile.AudioFormat = 1;
  profile.AudioCodecName = u"libfaac";
  profile.SampleRate = 44100;
  profile.AudioBitRate = 64000;
  profile.Channel = 2;
  return profile;
}
