// Tone Forge as a user meets it: started through tonestart from a copy of the bundle, with a
// simulated phone, everything done with the mouse and the keys.
#include <gtest/gtest.h>

#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

namespace journey {
namespace {

class ToneForge : public ::testing::Test {
 protected:
  JourneyApp app{"tonestart"};
};

TEST_F(ToneForge, Explore) {
  app.Start();
  app.WaitShown("TRingtoneForm1");
  std::printf("windows: %s\n", app.Do({"windows"}).c_str());
  app.Review("TRingtoneForm1", "tone_start");
}

}  // namespace
}  // namespace journey
