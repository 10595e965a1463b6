#pragma once

#include <cstdint>
#include <string>

// One group of output profiles from "Profile/ProfileGroup.xml".
struct ProfileGroup {
  std::int32_t GroupId = 0;    // the number profiles name in their "Groups" key
  std::int32_t UserGroup = 0;  // nonzero: the group of the user's own profiles
  std::u16string GroupName;
};
