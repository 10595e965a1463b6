#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "plug/track_vault.h"

// What the device information panel shows for one device, read from TrackVault.

// "%d KB" below 1024 KB, "%1.2f MB" below 1048576 KB, "%1.2f GB" from there; negative as 0.
std::u16string FormatSize(std::int64_t kilobytes);

// Width in pixels of the whole capacity bar.
inline constexpr int kCapacityBarWidth = 450;

struct DeviceInfoTexts {
  // "iPod/iPhone/iPad has been loaded: Files(%d) Playlists(%d)".
  std::u16string status;
  std::u16string device, type, version, serial, format;
  std::u16string capacity;
  std::u16string total, audio, video, photo, others, available;
  std::u16string picture;  // picture file name in "Skins/" (from the model table)
  // Why the device may not be changed, when it says; shown beside its figures.
  std::u16string readOnlyReason;
  std::int8_t modelCode = 0;
  // Widths of the bar's segments: audio, video, photo, others, free.
  std::array<int, 5> segments{};
};

// False, leaving `texts` alone, when the device has no information object. A read-only
// device's reason follows the status text.
bool ReadDeviceInfoTexts(IPodDevice* device, DeviceInfoTexts& texts);
// Each segment is width × value ÷ total, the fraction cut off; all 0 for a total of 0 or less.
std::array<int, 5> CapacitySegments(std::int64_t total, const std::array<std::int64_t, 5>& values,
                                    int width = kCapacityBarWidth);
