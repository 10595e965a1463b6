/*
 * Turns one device's TrackVault figures into the texts and bar widths of the information panel.
 * ReadDeviceInfoTexts gathers the values and puts fallback words where a text is empty, while
 * FormatSize and CapacitySegments do the arithmetic and keep no state. Sizes are in kilobytes,
 * except the capacity, which is printed as gigabytes.
 */
#include "courier/shell/device_info_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "courier/shell/device_models.h"
#include "courier/shell/device_node.h"

namespace {

constexpr std::int64_t kKilo = 1024;
constexpr std::int64_t kMega = 1048576;
// A capacity this close to 0 is shown as the total size instead.
constexpr double kNoCapacity = 0.0000001;

// Maps each byte to one UTF-16 unit, which suits the ASCII that the formats here produce but would
// garble UTF-8. The unsigned cast keeps bytes above 0x7F from being sign-extended.
std::u16string Widen(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

std::u16string OrElse(std::u16string text, const char16_t* fallback) {
  return text.empty() ? std::u16string(fallback) : text;
}

}  // namespace

std::u16string FormatSize(std::int64_t kilobytes) {
  kilobytes = std::max<std::int64_t>(kilobytes, 0);
  char buffer[64];
  // 1023 gives "1023 KB", 1536 gives "1.50 MB" and 1572864 gives "1.50 GB". In the KB branch the
  // value lies between 0 and 1023, so the cast to int loses nothing.
  if (kilobytes >= kMega)
    std::snprintf(buffer, sizeof buffer, "%1.2f GB", static_cast<double>(kilobytes) / kMega);
  else if (kilobytes < kKilo)
    std::snprintf(buffer, sizeof buffer, "%d KB", static_cast<int>(kilobytes));
  else
    std::snprintf(buffer, sizeof buffer, "%1.2f MB", static_cast<double>(kilobytes) / kKilo);
  return Widen(buffer);
}

std::array<int, 5> CapacitySegments(std::int64_t total, const std::array<std::int64_t, 5>& values,
                                    int width) {
  std::array<int, 5> segments{};
  // Besides a division by zero, this prevents a clamp whose upper bound lies below its lower one,
  // which is undefined.
  if (total <= 0) return segments;
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::int64_t value = std::clamp<std::int64_t>(values[i], 0, total);
    // The product is computed in 64 bits because value is 64-bit. With width 450, a value of 1000
    // out of 4000 gives 112, cut from 112.5, so the segments together may fall a few pixels short
    // of the bar.
    segments[i] = static_cast<int>(width * value / total);
  }
  return segments;
}

// Only an unreadable database has a sentence here; any other reason gives an empty text, and the
// status line then stays as it was.
std::u16string ReadOnlyReasonText(IPodDevice* device) {
  IPodDeviceInfo* info = device ? device->GetInfo() : nullptr;
  if (!info || info->IsSupported()) return std::u16string();
  switch (info->GetReadOnlyReason()) {
    case kIPodReadOnlyUnreadableDatabase:
      return u"The database cannot be read; nothing will be written. Restore a backup.";
    default:
      return std::u16string();
  }
}

bool ReadDeviceInfoTexts(IPodDevice* device, DeviceInfoTexts& texts) {
  if (!device) return false;
  IPodDeviceInfo* info = device->GetInfo();
  // Both early exits come before the first write to `texts`.
  if (!info) return false;
  char buffer[128];
  std::uint32_t reserved = 0;  // the library may write into it
  std::snprintf(buffer, sizeof buffer, "iPod/iPhone/iPad has been loaded: Files(%u) Playlists(%u)",
                device->GetFileCount(&reserved), device->GetPlaylistCount());
  texts.status = Widen(buffer);
  if (const std::u16string reason = ReadOnlyReasonText(device); !reason.empty())
    texts.status += u" " + reason;
  texts.device = OrElse(ReadVaultText(info, &IPodDeviceInfo::GetName), u"Unknown IPod");
  texts.type = OrElse(ReadVaultText(info, &IPodDeviceInfo::GetModelName), u"Unknown Model");
  texts.version = OrElse(ReadVaultText(info, &IPodDeviceInfo::GetVersion), u"Unknown Version");
  texts.serial = OrElse(ReadVaultText(info, &IPodDeviceInfo::GetSerial), u"Unknown Serail");
  texts.format = OrElse(ReadVaultText(info, &IPodDeviceInfo::GetFormat), u"Unknown System");
  double capacity = info->GetCapacity();
  std::snprintf(buffer, sizeof buffer, "%.2f GB", capacity);
  texts.capacity = Widen(buffer);

  std::int64_t total = info->GetTotalSize();
  std::int64_t free = info->GetFreeSize();
  std::int64_t used = info->GetUsedSize();
  std::int64_t audio = device->GetAudioSize();
  std::int64_t video = device->GetVideoSize();
  std::int64_t photo = device->GetPhotoSize();
  // Whatever is used but not counted as audio, video or photo. It goes negative when the parts
  // exceed the used size: 100 - 60 - 30 - 20 = -10, which is shown as "0 KB" with a segment of
  // width 0.
  std::int64_t others = used - audio - video - photo;
  texts.total = FormatSize(total);
  // Replaces the "0.00 GB" written above, so it has to follow the assignment of texts.total.
  if (capacity > -kNoCapacity && capacity < kNoCapacity) texts.capacity = texts.total;
  texts.audio = FormatSize(audio);
  texts.video = FormatSize(video);
  texts.photo = FormatSize(photo);
  texts.others = FormatSize(others);
  texts.available = FormatSize(free);
  texts.modelCode = info->GetModelCode();
  texts.picture = DevicePictureName(texts.modelCode);
  texts.segments = CapacitySegments(total, {audio, video, photo, others, free});
  return true;
}
