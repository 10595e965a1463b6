#include "courier/shell/device_models.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <string>

namespace {

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Every model the table knows shows a picture that the bundle ships and that loads.
TEST(DeviceModels, EveryPictureOfTheTableIsInTheBundle) {
  const std::string skins = SUITE_BUNDLE_DIR "/sys/soft/Corvana ClipMorph/Skins/";
  std::set<std::string> pictures;
  for (std::int32_t code = -128; code <= 127; ++code) pictures.insert(Narrow(DevicePictureName(code)));
  EXPECT_GT(pictures.size(), 20u) << "the table names its models' own pictures";
  for (const std::string& picture : pictures) {
    QImage image(QString::fromStdString(skins + picture));
    EXPECT_FALSE(image.isNull()) << picture << " is missing from " << skins << " or does not load";
  }
}

TEST(DeviceModels, UnknownCodesShowTheCommonPicture) {
  for (std::int32_t code : {0, -1, -128, 36, 127}) {
    EXPECT_EQ(Narrow(DevicePictureName(code)), "iPod Common.png") << "code " << code;
    EXPECT_EQ(DeviceImageIndex(code), 6) << "code " << code;
  }
}

TEST(DeviceModels, CategoryNamesByKind) {
  const char* expected[] = {"", "Music", "Video", "Photo", "Ringtone", "", "ePub", "PDF", ""};
  for (std::uint32_t kind = 0; kind < std::size(expected); ++kind)
    EXPECT_EQ(Narrow(CategoryName(kind)), expected[kind]) << "kind " << kind;
  EXPECT_EQ(Narrow(CategoryName(0xFFFFFFFFu)), "");
}

}  // namespace
