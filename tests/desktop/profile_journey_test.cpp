// A profile that cannot be written to the user's data folder is reported, and is not shown as
// saved: at the next start it would be gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

namespace journey {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Profiles, AProfileThatCannotBeSavedIsReported) {
  JourneyApp app("clipstart");
  const std::string ipod = app.folder() + "ipod/";
  MakeIPod(ipod, "Journey iPod");
  // A file where the user's profile folder would go: nothing can be written below it.
  const std::string userFolder = app.userData("Corvana ClipMorph");
  ASSERT_TRUE(RunProgram({"mkdir", "-p", userFolder}));
  std::ofstream(userFolder + "Profile") << "in the way";
  app.SetEnv("TRACKVAULT_FOLDERS", ipod);
  app.Start();
  app.WaitShown("TransferForm1");
  app.WaitRow("TntTreeDevice", "Journey iPod");
  app.ClickRow("TntTreeDevice", "Music");
  app.WaitShown("TntListDetail");
  app.Click("ssSBAdd");
  app.WaitShown("TConvertForm1");
  app.Click("TConvertForm1/ssSBAddFile");
  app.WaitChooser();
  app.Choose({MakeAudio(app.folder() + "song.flac", {"Echo"})});
  app.WaitRow("TConvertForm1/VstList", "song.flac");
  app.Until({"state", "TConvertForm1/ssSBSetting"},
            [](const Result& r) { return r.ok && Has(r.text, "enabled"); });
  app.Click("TConvertForm1/ssSBSetting");
  app.WaitShown("TSettingsMuiForm1");
  app.Click("TSettingsMuiForm1/ssSBAdd");
  app.WaitShown("TSettingSaveAsForm1");
  app.Type("TSettingSaveAsForm1/edtProfileName", "Journey AAC");
  app.Click("TSettingSaveAsForm1/ssSBOK");
  const std::string box = app.WaitBox();
  EXPECT_TRUE(Has(box, "The profile could not be saved")) << box;
  app.Answer("OK");
  // The dialog stays for another try; the profile is not offered as if it were saved.
  app.WaitShown("TSettingSaveAsForm1");
  app.Click("TSettingSaveAsForm1/ssSBCancel");
  app.WaitGone("TSettingSaveAsForm1");
  EXPECT_FALSE(Has(app.Text("TSettingsMuiForm1/CmbProfile"), "Journey AAC"));
  for (const std::string& row : app.Rows("TSettingsMuiForm1/CmbProfile"))
    EXPECT_FALSE(Has(row, "Journey AAC")) << row;
  EXPECT_TRUE(Has(ReadFile(userFolder + "product.log"), "user profiles could not be written"));
}

}  // namespace
}  // namespace journey
