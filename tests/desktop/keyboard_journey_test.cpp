// Both products driven with the keyboard alone: Tab moves the focus from control to control
// (each named for a screen reader), Space and Enter press the skin buttons, keys go to the
// control that has the focus. Only the file choosers are answered as the person library answers
// them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

namespace journey {
namespace {

const std::string kAlarmSound = "/usr/share/sounds/freedesktop/stereo/alarm-clock-elapsed.oga";
// More than any window here has controls: a control not reached in as many presses is not
// reached at all.
constexpr int kMostTabStops = 60;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Keyboard : public ::testing::Test {
 protected:
  struct Focus {
    std::string name;        // object name
    std::string accessible;  // accessible name
  };

  Focus Focused() {
    const std::string text = app->Do({"focusname"});
    const std::size_t tab = text.find('\t');
    return {text.substr(0, tab), tab == std::string::npos ? std::string() : text.substr(tab + 1)};
  }

  void Press(const std::string& key) { app->Key("", key); }

  // Presses Tab until `name` has the focus; every control passed on the way must have a name.
  void TabTo(const std::string& name) {
    for (int i = 0; i < kMostTabStops; ++i) {
      Focus focus = Focused();
      if (focus.name == name) return;
      EXPECT_FALSE(focus.accessible.empty()) << focus.name << " has no accessible name";
      Press("Tab");
    }
    FAIL() << "Tab never reaches " << name;
  }

  // One round of Tab through the window from the control that has the focus, in order; every
  // control on the way has a name.
  std::vector<std::string> TabRound() {
    std::vector<std::string> seen{Focused().name};
    for (int i = 0; i < kMostTabStops; ++i) {
      Press("Tab");
      Focus focus = Focused();
      EXPECT_FALSE(focus.accessible.empty()) << focus.name << " has no accessible name";
      if (focus.name == seen.front()) return seen;
      seen.push_back(focus.name);
    }
    ADD_FAILURE() << "Tab never comes round";
    return seen;
  }

  void TypeKeys(const std::string& text) {
    for (char c : text) Press(std::string(1, c));
  }

  std::unique_ptr<JourneyApp> app;
};

TEST_F(Keyboard, ClipMorphImportsASongWithTheKeysAlone) {
  app = std::make_unique<JourneyApp>("clipstart");
  const std::string ipod = app->folder() + "ipod/";
  MakeIPod(ipod, "Journey iPod");
  const std::string song = MakeAudio(app->folder() + "song.flac", {"Echo", "Band", "Record", "Jazz"});
  app->SetEnv("TRACKVAULT_FOLDERS", ipod);
  app->Start();
  app->WaitShown("TransferForm1");
  app->WaitRow("TntTreeDevice", "Journey iPod");

  TabTo("ssSBAdd");
  const std::vector<std::string> round = TabRound();
  for (const char* control : {"ssSBAdd", "ssSBBrowse", "TntTreeDevice", "ssSBMin", "ssSBClose"})
    EXPECT_NE(std::find(round.begin(), round.end(), control), round.end())
        << control << " is not reached with Tab";

  // The device's first category, Music, a step down the tree.
  TabTo("TntTreeDevice");
  Press("Home");
  Press("Down");
  app->WaitShown("TntListDetail");
  TabTo("ssSBAdd");
  Press("Return");
  app->WaitShown("TConvertForm1");
  TabTo("ssSBAddFile");
  Press("Space");
  app->WaitChooser();
  app->Choose({song});
  app->WaitRow("TConvertForm1/VstList", "song.flac");
  TabTo("ssSBStart");
  Press("Return");
  app->WaitGone("TConvertForm1", std::chrono::seconds(180));
  app->WaitShown("TProgressForm1/ssSBOk", std::chrono::seconds(180));
  TabTo("ssSBOk");
  Press("Space");
  app->WaitGone("TProgressForm1");

  IPodContent content = ReadIPod(ipod);
  ASSERT_TRUE(content.parsed);
  ASSERT_EQ(content.tracks.size(), 1u);
  EXPECT_EQ(content.tracks[0].title, "Echo");
  EXPECT_EQ(ReadMedia(content.tracks[0].path).audioCodec, "aac");
}

TEST_F(Keyboard, ToneForgeMakesARingtoneWithTheKeysAlone) {
  app = std::make_unique<JourneyApp>("tonestart");
  const std::string output = app->folder() + "out/";
  mkdir(output.c_str(), 0755);
  app->Start();
  app->WaitShown("TRingtoneForm1");

  TabTo("ssSBInput");
  Press("Space");
  app->WaitChooser();
  app->Choose({kAlarmSound});
  app->WaitRow("VstList", "alarm-clock-elapsed.oga");

  TabTo("ssSBInput");
  const std::vector<std::string> round = TabRound();
  for (const char* control : {"ssSBInput", "ssSBPlay", "ssSBConvert", "ssSBOutput", "edtTrimEnd", "VstList"})
    EXPECT_NE(std::find(round.begin(), round.end(), control), round.end())
        << control << " is not reached with Tab";

  TabTo("edtTrimEnd");
  Press("Ctrl+A");
  TypeKeys("00:00:03");
  Press("Return");
  app->WaitText("edtTrimEnd", [](const std::string& text) { return text == "00:00:03"; });
  TabTo("ssSBOutput");
  Press("Return");
  app->WaitChooser();
  app->Choose({output});
  app->WaitText("edtOutput", [&](const std::string& text) { return text == output; });
  TabTo("ssSBConvert");
  Press("Space");
  EXPECT_TRUE(Has(app->WaitBox(std::chrono::seconds(180)), "Generate Done."));
  Press("Return");  // the box's default button
  app->Until({"box"}, [](const Result& r) { return !r.ok; });

  const MediaFacts facts = ReadMedia(output + "alarm-clock-elapsed.m4r");
  ASSERT_TRUE(facts.opened);
  EXPECT_EQ(facts.audioCodec, "aac");
  EXPECT_NEAR(facts.seconds, 3, 0.3);
}

}  // namespace
}  // namespace journey
