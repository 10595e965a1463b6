#pragma once

#include "courier/jobs/profiles/profile_setting.h"
#include "plug/ff_media_records.h"

// Writes the profile into a task's format header; texts are cut at their field's size,
// never written past it.
void FillTaskFormat(const ProfileSetting& profile, TaskFormatHeader& header);
