#include "courier/shell/device_models.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(DeviceModels, TableGivesPictureAndImageIndex) {
  struct Case {
    std::int32_t code;
    const char* picture;
    std::int32_t index;
  };
  const Case cases[] = {
      {1, "iPod 1G.png", 7},
      {4, "iPod 4G.png", 10},
      {5, "iPod Mini.png", 11},
      {8, "iPod Mini.png", 11},
      {9, "iPod Shuffle 1.png", 12},
      {15, "iPod Nano 4.png", 18},
      {16, "iPod Video(iPod 5G).png", 19},
      {17, "iPod Video(iPod 5G).png", 19},
      {18, "iPod Classic.png", 20},
      {19, "iPod Classic.png", 20},
      {20, "iPod Touch.png", 21},
      {21, "iPhone.png", 23},
      {22, "iPod Shuffle 4.png", 25},
      {23, "iPod Touch 2.png", 22},
      {26, "iPhone 4.png", 32},
      {27, "iPod Classic.png", 27},
      {28, "iPod Nano 5.png", 28},
      {31, "iPod Touch 4.png", 34},
      {32, "iPod Nano 6.png", 35},
      {33, "iPad 2 black.png", 33},
      {34, "iPhone 3.0.png", 26},
      {35, "iPod Touch 3.png", 29},
      // Unknown codes show the common picture.
      {0, "iPod Common.png", 6},
      {-1, "iPod Common.png", 6},
      {-128, "iPod Common.png", 6},
      {36, "iPod Common.png", 6},
      {127, "iPod Common.png", 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Narrow(DevicePictureName(c.code)), c.picture) << "code " << c.code;
    EXPECT_EQ(DeviceImageIndex(c.code), c.index) << "code " << c.code;
  }
}

TEST(DeviceModels, CategoryNamesByKind) {
  const char* expected[] = {"", "Music", "Video", "Photo", "Ringtone", "", "ePub", "PDF", ""};
  for (std::uint32_t kind = 0; kind < std::size(expected); ++kind)
    EXPECT_EQ(Narrow(CategoryName(kind)), expected[kind]) << "kind " << kind;
  EXPECT_EQ(Narrow(CategoryName(0xFFFFFFFFu)), "");
}

}  // namespace
