// ClipMorph as a user meets it: started through clipstart from a copy of the bundle, iPods
// made with libgpod, everything done with the mouse and the keys.
#include <gtest/gtest.h>

#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

namespace journey {
namespace {

class ClipMorph : public ::testing::Test {
 protected:
  JourneyApp app{"clipstart"};
  std::string ipod = app.folder() + "ipod/";

  // Starts the program with one iPod named "Journey iPod" holding `tracks`.
  void StartWithIPod(const std::vector<std::pair<std::string, Tags>>& tracks = {}) {
    MakeIPod(ipod, "Journey iPod");
    if (!tracks.empty()) AddTracks(ipod, tracks, "Mix");
    app.SetEnv("TRACKVAULT_FOLDERS", ipod);
    app.Start();
    app.WaitShown("TransferForm1");
  }
};

TEST_F(ClipMorph, Explore) {
  StartWithIPod({{MakeAudio(app.folder() + "a.mp3", {"Alpha"}), Tags{"Alpha"}}});
  app.WaitRow("TntTreeDevice", "Journey iPod");
  for (const std::string& row : app.Rows("TntTreeDevice")) std::printf("tree: %s\n", row.c_str());
  std::printf("windows: %s\n", app.Do({"windows"}).c_str());
  app.Review("TransferForm1", "transfer_start");
}

}  // namespace
}  // namespace journey
