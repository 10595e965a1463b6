// iPods whose database needs a checksum: written only when libgpod has the key for it.
#include "outside/trackvault/checksum_setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "outside/trackvault/vault_device.h"
#include "platform/text.h"
#include "tests/support/files.h"
#include "tests/trackvault/ipod_fixture.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

const std::string kDatabase = "iPod_Control/iTunes/iTunesDB";
const std::string kSysInfo = "iPod_Control/Device/SysInfo";
const std::string kSysInfoExtended = "iPod_Control/Device/SysInfoExtended";
constexpr char kGuid[] = "000A2700138F1A2B";

// What libgpod-common's helper writes, cut to the key that the checksum takes.
std::string SysInfoExtended() {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
             "\t<key>FireWireGUID</key>\n\t<string>") +
         kGuid + "</string>\n</dict>\n</plist>\n";
}

TEST(ChecksumSetupTest, AModelThatNeedsAChecksumIsWrittenOnlyWithItsKey) {
  struct Case {
    const char* name;
    const char* model;
    const char* sysInfoLine;  // added to SysInfo; null: none
    enum { kNone, kFile, kFolder } extended;
    bool writable;
  };
  const std::vector<Case> cases = {
      {"classic without key", "MB029", nullptr, Case::kNone, false},
      {"nano 3G without key", "MA978", nullptr, Case::kNone, false},
      {"nano 5G without key", "MC027", nullptr, Case::kNone, false},
      {"classic with FirewireGuid", "MB029", "FirewireGuid: 0x000A2700138F1A2B", Case::kNone, true},
      {"classic with SysInfoExtended", "MB029", nullptr, Case::kFile, true},
      {"classic with a folder for SysInfoExtended", "MB029", nullptr, Case::kFolder, false},
      {"video needs no checksum", "MA002", nullptr, Case::kNone, true},
  };
  IPodFixture fixture;
  int pods = 0;
  for (const Case& c : cases) {
    // libgpod makes no database for such a model without its key: the iPod is made as one that
    // needs none, and then names its model, as an iPod that iTunes set up does.
    const std::string root = fixture.MakeIPod("pod" + std::to_string(pods++));
    std::string sysInfo = std::string("ModelNumStr: ") + c.model + "\n";
    if (c.sysInfoLine) sysInfo += std::string(c.sysInfoLine) + "\n";
    WriteFile(root + kSysInfo, sysInfo);
    if (c.extended == Case::kFile) WriteFile(root + kSysInfoExtended, SysInfoExtended());
    if (c.extended == Case::kFolder) {
      ASSERT_EQ(mkdir((root + kSysInfoExtended).c_str(), 0755), 0) << c.name;
    }
    const std::string before = ReadFile(root + kDatabase);

    trackvault::VaultDevice device(root, "");
    IPodDeviceInfo* info = device.GetInfo();
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_EQ(info->IsSupported() != 0, c.writable) << c.name;
    EXPECT_EQ(Text(info, &IPodDeviceInfo::GetReadOnlyReason),
              c.writable ? "" : trackvault::kSysInfoExtendedMissingText)
        << c.name;
    const std::uint8_t created = device.CreatePlaylist(platform::Utf8ToUtf16("New").c_str(), nullptr, 0);
    if (c.writable) {
      EXPECT_EQ(created, kIPodOk) << c.name;
    } else {
      EXPECT_EQ(created, kIPodRefused) << c.name;
      EXPECT_TRUE(ReadFile(root + kDatabase) == before) << c.name << ": the database is left as it was";
    }
  }
}

}  // namespace
