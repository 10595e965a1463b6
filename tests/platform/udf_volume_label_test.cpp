#include "platform/udf_volume_label.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/temp_folder.h"
#include "platform/text.h"
#include "tests/support/files.h"

namespace {

std::u16string U16(const std::string& text) { return platform::Utf8ToUtf16(text); }

TEST(UdfVolumeLabel, NoDiscHasNoLabel) {
  platform::TempFolder temp("platform-udf");
  EXPECT_EQ(platform::GetUdfVolumeLabel(U16(temp.path())), u"") << "a plain folder has no UDF volume";
  EXPECT_EQ(platform::GetUdfVolumeLabel(U16(temp.path() + "missing")), u"");
  EXPECT_EQ(platform::GetUdfVolumeLabel(u""), u"");
  testsupport::WriteFile(temp.path() + "image.iso", std::string(4096, 'x'));
  EXPECT_EQ(platform::GetUdfVolumeLabel(U16(temp.path() + "image.iso")), u"")
      << "an image without a UDF volume";
}

}  // namespace
