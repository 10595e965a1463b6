#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One output profile. A value type: list items and working copies hold whole copies of it.
// Fields keep the order of the profile files' keys.
struct ProfileSetting {
  std::int32_t ProfileId = 0;
  std::vector<std::int32_t> groupIds;  // key "Groups": decimal ids joined by ","
  std::u16string ProfileName;
  std::u16string FormatExt;  // with its leading "."
  std::u16string FormatName;
  std::int32_t AudioFormat = 0;  // 1 audio-only output, 0 video
  std::u16string VideoCodecName;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t KeepOriFrameRate = 0;
  std::int32_t FrameRate = 0;
  std::int32_t VideoBitRate = 0;
  std::u16string AudioCodecName;
  std::int32_t SampleRate = 0;
  std::int32_t AudioBitRate = 0;
  std::int32_t Channel = 0;
  std::u16string ExtraParam;
  // Choice lists of the settings dialog: elements separated by ",", "value$label" except
  // for "Resolutions" ("width*height").
  std::u16string Resolutions;
  std::u16string FrameRates;
  std::u16string VideoCodecs;
  std::u16string VideoBitRates;
  std::u16string SampleRates;
  std::u16string Channels;
  std::u16string AudioCodecs;
  std::u16string AudioBitRates;

  bool InGroup(std::int32_t groupId) const;
};

// The one output both ringtone windows convert to: AAC in an .m4r, 44100 Hz, 64 kbit/s, stereo.
ProfileSetting RingtoneProfileSetting();
