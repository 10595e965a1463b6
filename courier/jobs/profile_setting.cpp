/*
 * Tests group membership by linear search; an empty list never matches.
 */
#include "courier/jobs/profile_setting.h"

#include <algorithm>

bool ProfileSetting::InGroup(std::int32_t groupId) const {
  return std::find(groupIds.begin(), groupIds.end(), groupId) != groupIds.end();
}
