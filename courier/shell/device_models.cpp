/*
 * Maps a model code to a picture name and an image index, and a category kind to its display name.
 * Both model lookups go through ModelOf, so they share one range check and one fallback and always
 * describe the same row.
 */
#include "courier/shell/device_models.h"

#include <array>

namespace {

// One row of the model table. The two fields are independent: codes 18 and 27 share "iPod
// Classic.png" but have the indexes 20 and 27, so neither can be derived from the other.
struct DeviceModel {
  const char16_t* picture;
  std::int32_t imageIndex;
};

// Codes 1 to 35; every other code falls back to kCommonModel.
constexpr std::array<DeviceModel, 35> kDeviceModels = {{
    {u"iPod 1G.png", 7},               // 1
    {u"iPod 2G.png", 8},               // 2
    {u"iPod 3G.png", 9},               // 3
    {u"iPod 4G.png", 10},              // 4
    {u"iPod Mini.png", 11},            // 5
    {u"iPod Mini.png", 11},            // 6
    {u"iPod Mini.png", 11},            // 7
    {u"iPod Mini.png", 11},            // 8
    {u"iPod Shuffle 1.png", 12},       // 9
    {u"iPod Shuffle 2.png", 13},       // 10
    {u"iPod Shuffle 3.png", 14},       // 11
    {u"iPod Nano 1.png", 15},          // 12
    {u"iPod Nano 2.png", 16},          // 13
    {u"iPod Nano 3.png", 17},          // 14
    {u"iPod Nano 4.png", 18},          // 15
    {u"iPod Video(iPod 5G).png", 19},  // 16
    {u"iPod Video(iPod 5G).png", 19},  // 17
    {u"iPod Classic.png", 20},         // 18
    {u"iPod Classic.png", 20},         // 19
    {u"iPod Touch.png", 21},           // 20
    {u"iPhone.png", 23},               // 21
    {u"iPod Shuffle 4.png", 25},       // 22
    {u"iPod Touch 2.png", 22},         // 23
    {u"iPhone 3G.png", 24},            // 24
    {u"iPhone 3.0.png", 26},           // 25
    {u"iPhone 4.png", 32},             // 26
    {u"iPod Classic.png", 27},         // 27
    {u"iPod Nano 5.png", 28},          // 28
    {u"iPod Touch 3.png", 29},         // 29
    {u"iPad 1G.png", 30},              // 30
    {u"iPod Touch 4.png", 34},         // 31
    {u"iPod Nano 6.png", 35},          // 32
    {u"iPad 2 black.png", 33},         // 33
    {u"iPhone 3.0.png", 26},           // 34
    {u"iPod Touch 3.png", 29},         // 35
}};
constexpr DeviceModel kCommonModel = {u"iPod Common.png", 6};

// A row's position is its code minus one, so a row inserted in the middle would shift the codes
// after it. Code 5 reads element 4, "iPod Mini.png" with index 11; codes 0, -1 and 36 get the
// common model. Without the range check, code 0 would turn into a huge unsigned index.
const DeviceModel& ModelOf(std::int32_t modelCode) {
  if (modelCode < 1 || modelCode > static_cast<std::int32_t>(kDeviceModels.size())) return kCommonModel;
  return kDeviceModels[static_cast<std::size_t>(modelCode - 1)];
}

}  // namespace

std::u16string DevicePictureName(std::int32_t modelCode) { return ModelOf(modelCode).picture; }

std::int32_t DeviceImageIndex(std::int32_t modelCode) { return ModelOf(modelCode).imageIndex; }

std::u16string CategoryName(std::uint32_t kind) {
  switch (kind) {
    case 1:
      return u"Music";
    case 2:
      return u"Video";
    case 3:
      return u"Photo";
    case 4:
      return u"Ringtone";
    case 6:
      return u"ePub";
    case 7:
      return u"PDF";
    // Kinds such as 0, 5 or 8 end here, and AddDeviceNodes then gives their node an empty text.
    default:
      return {};
  }
}
