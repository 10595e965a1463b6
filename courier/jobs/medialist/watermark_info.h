#pragma once

#include <cstdint>
#include <string>

// The watermark part of an item's task view. The list model leaves the watermark empty and
// sets the size its picture rectangle refers to.
struct WatermarkInfo {
  std::uint8_t flag = 0;
  std::int32_t value = 0;
  std::u16string wideText1;
  std::string narrowText1;
  std::u16string wideText2;
  std::u16string wideText3;
  std::string narrowText2;
  std::int32_t refWidth = 0;  // the size to which the item's picture rectangle refers
  std::int32_t refHeight = 0;
};
