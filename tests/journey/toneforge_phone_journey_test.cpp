// Tone Forge with a phone that fails while the ringtones are written to it: the failure shows,
// the phone keeps no half-written ringtone, and the sound made on the PC stays.
#include <gtest/gtest.h>

#include "tests/journey/support/toneforge_steps.h"

namespace journey {
namespace {

const std::string kRingSound = "/usr/share/sounds/freedesktop/stereo/phone-incoming-call.oga";

// Each write of a file on the phone fails, as on a phone whose storage gives way.
TEST_F(ToneForgeJourney, ShowsThatWritingToThePhoneFailed) {
  StartForge();
  PlugInPhone();
  AddFiles({kRingSound});
  ChooseOutputFolder();
  app.PhoneFault(phone, "AFCFileRefWrite", 0, -1, 10);
  const std::string said = Convert();
  EXPECT_EQ(said.rfind("Failed to export ringtone.", 0), 0u) << said;
  EXPECT_TRUE(PhoneRingtones().empty());
  EXPECT_TRUE(Listing(phoneFolder + "iTunes_Control/Ringtones").empty());
  EXPECT_EQ(ReadMedia(outputFolder + "phone-incoming-call.m4r").audioCodec, "aac");
  // The window is ready for the next try.
  EXPECT_TRUE(app.Enabled("ssSBConvert"));
  EXPECT_TRUE(app.Enabled("CheckList"));
}

}  // namespace
}  // namespace journey
