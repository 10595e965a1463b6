// ClipMorph with an iPod whose database must carry a checksum, on a computer that has not set
// it up: the iPod is shown, nothing is written to it, and the user is told what to install.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

namespace journey {
namespace {

constexpr char kReason[] =
    "This iPod is read-only: its SysInfoExtended file is missing. Install libgpod-common and "
    "plug the iPod in again; that writes the file.";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class IPodSetup : public ::testing::Test {
 protected:
  JourneyApp app{"clipstart"};
  std::string ipod = app.folder() + "ipod/";

  // An iPod classic as iTunes leaves it, without the FireWire GUID that its checksum takes: a
  // database (made as for a model that needs none) and a SysInfo naming the model.
  void MakeClassicWithoutKey() {
    MakeIPod(ipod, "Classic iPod");
    std::ofstream(ipod + "iPod_Control/Device/SysInfo", std::ios::trunc) << "ModelNumStr: MB029\n";
  }
};

TEST_F(IPodSetup, AClassicWithoutSysInfoExtendedIsReadOnlyAndSaysWhatToInstall) {
  MakeClassicWithoutKey();
  const std::string database = ReadFile(ipod + "iPod_Control/iTunes/iTunesDB");
  app.SetEnv("TRACKVAULT_FOLDERS", ipod);
  app.Start();
  app.WaitShown("TransferForm1");
  app.WaitRow("TntTreeDevice", "Classic iPod");
  app.ClickRow("TntTreeDevice", "Classic iPod");
  app.WaitShown("PanelState");
  EXPECT_TRUE(Has(app.Text("lblStatus"), "has been loaded")) << app.Text("lblStatus");
  // Beside its figures the window says why nothing can be changed, and what to do.
  ASSERT_TRUE(app.Shows("lblReadOnly"));
  EXPECT_EQ(app.Text("lblReadOnly"), kReason);
  app.Review("TransferForm1", "transfer_device_read_only");

  // Nothing that would change it can be pressed.
  EXPECT_FALSE(app.Enabled("ssSBAdd"));
  app.Key("TntTreeDevice", "F3");
  EXPECT_FALSE(app.Shows("EdtTree")) << "no new playlist";
  EXPECT_TRUE(ReadFile(ipod + "iPod_Control/iTunes/iTunesDB") == database) << "nothing is written to it";
}

}  // namespace
}  // namespace journey
