// Tone Forge as a user meets it: started through tonestart from a copy of the bundle, with a
// simulated phone, everything done with the mouse and the keys. Each case runs once more as
// <Suite>OverUsb.<Case>, the program reaching a phone at the protocol level through usbmuxd's
// socket and libimobiledevice, as it reaches a real one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"
#include "tests/journey/support/over_usb.h"
#include "tests/journey/support/painted_check.h"
#include "tests/journey/support/toneforge_steps.h"
#include "tests/protophone/proto_phone.h"

namespace journey {
namespace {

// Sounds of the desktop's sound theme, as a user finds them on the disk.
const std::string kThemeSounds = "/usr/share/sounds/freedesktop/stereo/";
const std::string kRingSound = kThemeSounds + "phone-incoming-call.oga";   // 1.5 s
const std::string kAlarmSound = kThemeSounds + "alarm-clock-elapsed.oga";  // 6.1 s

// The slider's place in the window and the width of the left mark.
constexpr int kSliderLeft = 76;
constexpr int kSliderWidth = 506;
constexpr int kCutLeftWidth = 23;

// Splits a row at its tabs and keeps empty cells: "a\t\tb" gives "a", "" and "b". An empty row
// gives one empty cell, so at(0) is there for whatever row comes in.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = row.find('\t', start);
    // In the last cell tab is npos, and a count that large makes substr run to the end of the row.
    cells.push_back(row.substr(start, tab - start));
    if (tab == std::string::npos) return cells;
    start = tab + 1;
  }
}

// Adds to the shared steps what these cases read off the window: the rows of the list, the place
// of the knob and the look of the play buttons.
class ToneForge : public ToneForgeJourney {
 protected:
  std::vector<std::string> Rows() { return app.Rows("VstList"); }
  // Finds the first row whose source file matches and returns its cells: source, original length,
  // trimmed length, destination and check mark. When there is none the case is marked failed but
  // runs on, and the five empty cells keep the callers' at(1) to at(4) from throwing.
  std::vector<std::string> Row(const std::string& source) {
    for (const std::string& row : Rows())
      if (Cells(row).at(0) == source) return Cells(row);
    ADD_FAILURE() << "no row " << source;
    return std::vector<std::string>(5);
  }

  // Types a time into a trim field and confirms it with Enter.
  void TypeTime(const std::string& field, const std::string& time) {
    app.Type(field, time);
    app.Key(field, "Return");
  }

  // The left edge of the slider's knob: the smallest picture over the slider.
  int KnobLeft() {
    // The width starts above that of a real picture, so the first one read replaces it. Without a
    // picture over the slider the result is -1.
    int left = -1, width = 1 << 30;
    // The reply is read as a run of numbers, four to a picture; the loop ends when no full group
    // of four is left.
    std::stringstream places(app.Do({"overlaps", "SPPlay"}));
    JourneyApp::Place place;
    while (places >> place.left >> place.top >> place.width >> place.height)
      if (place.width < width) {
        width = place.width;
        left = place.left;
      }
    return left;
  }

  // The play buttons a person sees: which of each pair shows, and what can be pressed.
  std::string PlayLook() {
    // The buttons are reported in a fixed order and each part ends with a space, so an expected
    // look needs its trailing space too. "+" means shown and enabled, "-" shown in another state,
    // and " hidden" that the state could not be had: a playing sound gives "ssSBPlay hidden
    // ssSBPlayPause+ ...".
    std::string look;
    for (const char* button :
         {"ssSBPlay", "ssSBPlayPause", "ssSBMyStop", "ssSBLimitPlay", "ssSBLimitPlayPause"}) {
      // A reply that is not ok is an answer here, so it is turned into text instead of ending the
      // case.
      Result state = app.Send({"state", button});
      look +=
          std::string(button) + (state.ok ? (state.text == "visible enabled" ? "+" : "-") : " hidden") + " ";
    }
    return look;
  }
  // Waits up to 30 seconds for the whole look to match. The ping merely paces the polling: the
  // condition ignores its reply and asks for the buttons itself, keeping the last look so that a
  // timeout can tell what was showing.
  void WaitPlayLook(const std::string& look) {
    std::string seen;
    try {
      app.Until(
          {"ping"}, [&](const Result&) { return (seen = PlayLook()) == look; }, std::chrono::seconds(30));
    } catch (const std::runtime_error&) {
      throw std::runtime_error("the play buttons show " + seen + "\ninstead of " + look);
    }
  }
};

TEST_F(ToneForge, StartsEmptyWithNothingToPlayOrConvert) {
  StartForge();
  app.Review("TRingtoneForm1", "toneforge_main");
  EXPECT_EQ(PlayLook(),
            "ssSBPlay- ssSBPlayPause hidden ssSBMyStop- ssSBLimitPlay- ssSBLimitPlayPause hidden ");
  EXPECT_FALSE(app.Enabled("ssSBConvert"));
  EXPECT_FALSE(app.Shows("ssSBCancel"));
  EXPECT_FALSE(app.Enabled("cbExport")) << "no phone is plugged in";
  EXPECT_FALSE(app.Enabled("CheckList"));
  const std::string output = app.Text("edtOutput");
  EXPECT_EQ(output.back(), '/');
  EXPECT_TRUE(Exists(output));
}
ALSO_OVER_USB(ToneForge, StartsEmptyWithNothingToPlayOrConvert);

TEST_F(ToneForge, AboutBox) {
  StartForge();
  app.Click("lblAbout");
  app.WaitShown("TAboutForm");
  app.Review("TAboutForm", "toneforge_about");
  app.Click("TAboutForm");
  app.WaitGone("TAboutForm");
  // The same box from the help menu.
  app.Click("ssSBMenu");
  // Opening the box a second time also shows that closing it left the window usable.
  app.PickMenuItem("About");
  app.WaitShown("TAboutForm");
  app.Click("TAboutForm");
  app.WaitGone("TAboutForm");
}
ALSO_OVER_USB(ToneForge, AboutBox);

// The desktop's opener stands in for the browser: it notes what it was asked to open.
TEST_F(ToneForge, OpensHelpAndHomepageOnTheDesktop) {
  const std::string desktop = app.folder() + "desktop/";
  const std::string opened = app.folder() + "opened.txt";
  mkdir(desktop.c_str(), 0755);
  {
    // The inner scope closes the stream, so the script is complete on the disk before it is made
    // executable and run.
    std::ofstream opener(desktop + "xdg-open");
    opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened << "'\n";
  }
  chmod((desktop + "xdg-open").c_str(), 0755);
  // The folder goes in front of the old PATH, so this xdg-open is found before the system's. It
  // has to be set before StartForge for the started program to get it.
  app.SetEnv("PATH", desktop + ":" + std::getenv("PATH"));
  StartForge();
  app.Click("lblHelp");
  app.Until({"ping"}, [&](const Result&) { return ReadFile(opened).find("help.html") != std::string::npos; });
  // The opener writes one line for each call, so the text up to the first line break is what the
  // help link opened: it must be the path of a real file.
  EXPECT_TRUE(Exists(ReadFile(opened).substr(0, ReadFile(opened).find('\n'))));
  app.Click("lblHome");
  app.Until({"ping"}, [&](const Result&) { return ReadFile(opened).find("http") != std::string::npos; });
}
ALSO_OVER_USB(ToneForge, OpensHelpAndHomepageOnTheDesktop);

TEST_F(ToneForge, GoesDownToTheTaskBar) {
  StartForge();
  app.Click("ssSBMin");
  // The state has a third word while the window is minimized, so the whole text is compared.
  app.Until({"state", "TRingtoneForm1"},
            [](const Result& r) { return r.ok && r.text == "visible enabled minimized"; });
}
ALSO_OVER_USB(ToneForge, GoesDownToTheTaskBar);

TEST_F(ToneForge, EndsWithItsCloseBoxWhilePlaying) {
  StartForge();
  PlugInPhone();
  AddFiles({kAlarmSound});
  app.Click("ssSBPlay");
  // The close box is clicked once the pause button shows, so the program ends in the middle of
  // playing; the six-second sound leaves time for that.
  WaitPlayLook("ssSBPlay hidden ssSBPlayPause+ ssSBMyStop+ ssSBLimitPlay- ssSBLimitPlayPause hidden ");
  app.Click("ssSBClose");
  EXPECT_EQ(app.WaitForExit(), 0) << app.Log();
}
ALSO_OVER_USB(ToneForge, EndsWithItsCloseBoxWhilePlaying);

TEST_F(ToneForge, AddsThemeSoundsAndALongMp3) {
  // 240 seconds, which the list shows as 00:04:00.
  const std::string mp3 = MakeAudio(app.folder() + "Long Song.mp3", {"Long Song"}, 240);
  StartForge();
  AddFiles({kRingSound, kAlarmSound, mp3});
  std::vector<std::string> long_row = Row("Long Song.mp3");
  EXPECT_EQ(long_row.at(1), "00:04:00");
  EXPECT_EQ(long_row.at(2), "00:04:00") << "a new item is trimmed to its whole length";
  EXPECT_EQ(long_row.at(3), "Long Song.m4r");
  EXPECT_EQ(long_row.at(4), "[x]");
  EXPECT_EQ(Row("alarm-clock-elapsed.oga").at(1), "00:00:06");
  // Lengths are cut to whole seconds, not rounded: 1.5 s shows as 00:00:01, as 6.1 s shows as
  // 00:00:06.
  EXPECT_EQ(Row("phone-incoming-call.oga").at(1), "00:00:01");
  // Row reads what the list holds; this holds the same texts against what is painted on the
  // screen. The check mark has no caption and is left out of the expected rows.
  EXPECT_EQ(PaintedMismatch(app.PaintedRows("VstList"),
                            {"Source File", "Original Length", "Trimmed Length", "Destination File"},
                            {{"phone-incoming-call.oga", "00:00:01", "00:00:01", "phone-incoming-call.m4r"},
                             {"alarm-clock-elapsed.oga", "00:00:06", "00:00:06", "alarm-clock-elapsed.m4r"},
                             {"Long Song.mp3", "00:04:00", "00:04:00", "Long Song.m4r"}}),
            "");
  EXPECT_TRUE(app.Enabled("ssSBPlay"));
  EXPECT_TRUE(app.Enabled("ssSBConvert"));
  EXPECT_EQ(app.Text("edtTrimStart"), "00:00:00") << "the current item is marked whole";

  // The same file once more is refused with a message, and listed once.
  app.Click("ssSBInput");
  app.WaitChooser();
  app.Choose({kRingSound});
  // WaitBox gives the title and the text with a line break between them.
  EXPECT_EQ(app.WaitBox(), "Add Files\n" + kRingSound + " exists!");
  app.Answer("OK");
  // The rows are counted after the box has gone, when the program is done with the refused file.
  app.Until({"box"}, [](const Result& r) { return !r.ok; });
  EXPECT_EQ(Rows().size(), 3u);
}
ALSO_OVER_USB(ToneForge, AddsThemeSoundsAndALongMp3);

TEST_F(ToneForge, LoadsTheTitlesOfADvd) {
  const std::string dvd = MakeDvd(app.folder() + "dvd", 3);
  StartForge();
  app.Click("btnLoadCVD");
  const std::string chooser = app.WaitChooser();
  EXPECT_EQ(Cells(chooser).at(0), "folder");
  EXPECT_EQ(Cells(chooser).at(1), "Please Select DVD Folder");
  app.Choose({dvd});
  // The titles arrive some time after the folder is chosen, so the wait is for a row with the
  // three-second length and not just for a row.
  app.Until({"rows", "VstList"},
            [](const Result& r) { return r.ok && r.text.find("00:00:03") != std::string::npos; });
  EXPECT_TRUE(app.Enabled("ssSBConvert"));
  EXPECT_TRUE(app.Enabled("btnClearAll"));

  // The title's sound becomes a ringtone.
  std::string name;
  // The destination name is looked up by the title's length, as the case does not know how the
  // program names it. If several rows match, the last one counts.
  for (const std::string& row : Rows())
    if (Cells(row).at(1) == "00:00:03") name = Cells(row).at(3);
  // An empty name would make the path below that of the output folder itself, so the case stops
  // here.
  ASSERT_NE(name, "");
  ChooseOutputFolder();
  EXPECT_EQ(Convert(), "Generate Done.");
  const MediaFacts facts = ReadMedia(outputFolder + name);
  EXPECT_EQ(facts.audioCodec, "aac") << name;
  EXPECT_NEAR(facts.seconds, 3, 0.5);
}
ALSO_OVER_USB(ToneForge, LoadsTheTitlesOfADvd);

TEST_F(ToneForge, EditsTheListThroughItsMenuAndButtons) {
  const std::string mp3 = MakeAudio(app.folder() + "Long Song.mp3", {"Long Song"}, 240);
  StartForge();
  AddFiles({kRingSound, kAlarmSound, mp3});
  ChooseOutputFolder();

  // Nothing checked: nothing to convert.
  app.ClickRow("VstList", "Long Song.mp3", "right");
  app.PickMenuItem("Uncheck All");
  // The wait is for the last "[x]" to go, since a row still checked when Convert is clicked would
  // be converted and the message would not come.
  app.Until({"rows", "VstList"},
            [](const Result& r) { return r.ok && r.text.find("[x]") == std::string::npos; });
  app.Click("ssSBConvert");
  EXPECT_EQ(app.WaitBox(), "Convert\nPlease select the file!");
  app.Answer("OK");
  app.Until({"box"}, [](const Result& r) { return !r.ok; });
  app.ClickRow("VstList", "Long Song.mp3", "right");
  app.PickMenuItem("CheckAll");
  // The other way round: no "[ ]" is left once each row is checked again.
  app.Until({"rows", "VstList"},
            [](const Result& r) { return r.ok && r.text.find("[ ]") == std::string::npos; });

  // The focused row goes.
  app.ClickRow("VstList", "alarm-clock-elapsed.oga", "right");
  app.PickMenuItem("Remove");
  app.Until({"rows", "VstList"},
            [](const Result& r) { return r.ok && r.text.find("alarm") == std::string::npos; });
  EXPECT_EQ(Rows().size(), 2u);

  // A new destination name, typed into the list.
  app.ClickRow("VstList", "phone-incoming-call.oga");
  app.Click("btnRename");
  // The list's editor is addressed by an empty name below, so it must have the focus before the
  // keys are sent.
  app.Until({"focus"}, [](const Result& r) { return r.ok && r.text == "QLineEdit"; });
  app.Type("", "Ring Ring");
  app.Key("", "Return");
  // The name was typed without an ending; the program puts .m4r after it.
  app.WaitRow("VstList", "Ring Ring.m4r");

  app.Click("btnClearAll");
  app.Until({"rows", "VstList"}, [](const Result& r) { return r.ok && r.text.empty(); });
  EXPECT_FALSE(app.Enabled("ssSBPlay"));
  EXPECT_FALSE(app.Enabled("ssSBConvert"));
  EXPECT_EQ(app.Text("edtTrimStart"), "::") << "the mask alone";
}
ALSO_OVER_USB(ToneForge, EditsTheListThroughItsMenuAndButtons);

TEST_F(ToneForge, TrimsByDraggingTheMarks) {
  const std::string mp3 = MakeAudio(app.folder() + "Long Song.mp3", {"Long Song"}, 240);
  StartForge();
  AddFiles({mp3});
  // A quarter of the slider is a minute of the four.
  app.DragBy("ssSBCutLeft", kSliderWidth / 4, 0);
  // The drag is 506 / 4 = 126 pixels, which is 126 * 240 / 506, about 59.8 seconds; hence the two
  // seconds of room below.
  app.WaitText("edtTrimStart", [](const std::string& text) { return text != "00:00:00"; });
  // Minutes and seconds of the field as seconds: "00:01:02" gives 1 * 60 + 2 = 62. The hours are
  // left out, as the sound has four minutes.
  const int start =
      std::stoi(app.Text("edtTrimStart").substr(3, 2)) * 60 + std::stoi(app.Text("edtTrimStart").substr(6));
  EXPECT_NEAR(start, 60, 2);
  EXPECT_EQ(app.Text("edtTrimEnd"), "00:04:00");
  app.DragBy("ssSBCutRight", -kSliderWidth / 4, 0);
  app.WaitText("edtTrimEnd", [](const std::string& text) { return text != "00:04:00"; });
  // 240 - 59.8 is about 180.2 seconds, just past three minutes, so the seconds are not compared.
  EXPECT_EQ(app.Text("edtTrimEnd").substr(0, 5), "00:03");
  const std::vector<std::string> row = Row("Long Song.mp3");
  EXPECT_EQ(row.at(2).substr(0, 5), "00:02") << "about two of the four minutes are left";
  // The left mark's right edge stands for the start and the right mark's left edge for the end, so
  // the width is added on one side only.
  EXPECT_LT(app.Geometry("ssSBCutLeft").left + kCutLeftWidth, app.Geometry("ssSBCutRight").left);

  // The start mark stops one pixel short of the end mark.
  app.DragBy("ssSBCutLeft", kSliderWidth, 0);
  // The drag asks for the slider's full width, far past the end mark, so where the mark rests is
  // set by the program's limit and not by the mouse.
  app.Until({"ping"}, [&](const Result&) {
    return app.Geometry("ssSBCutLeft").left + kCutLeftWidth == app.Geometry("ssSBCutRight").left - 1;
  });
}
ALSO_OVER_USB(ToneForge, TrimsByDraggingTheMarks);

TEST_F(ToneForge, TrimsByTypingTimes) {
  const std::string mp3 = MakeAudio(app.folder() + "Long Song.mp3", {"Long Song"}, 240);
  StartForge();
  AddFiles({mp3});
  TypeTime("edtTrimStart", "00:01:00");
  TypeTime("edtTrimEnd", "00:02:30");
  // The list has a single row, so the whole reply can be split as that row. 00:02:30 less 00:01:00
  // leaves 00:01:30.
  app.Until({"rows", "VstList"}, [](const Result& r) { return r.ok && Cells(r.text).at(2) == "00:01:30"; });
  // The marks sit where the times fall on the slider (the encoder makes the sound a trifle
  // longer than four minutes, so within a pixel).
  auto at = [](double seconds) { return kSliderLeft + seconds * kSliderWidth / 240; };
  // One minute falls at 76 + 60 * 506 / 240 = 202.5. The left mark ends there, so its own left
  // edge is 23 pixels before it, at 179.5; the right mark begins at its time, 392.25 for 150
  // seconds.
  EXPECT_NEAR(app.Geometry("ssSBCutLeft").left, at(60) - kCutLeftWidth, 1);
  EXPECT_NEAR(app.Geometry("ssSBCutRight").left, at(150), 1);

  // An end past the sound is cut to its length; an end before the start is refused.
  TypeTime("edtTrimEnd", "00:09:00");
  // Nine minutes is past the four-minute sound, so the field comes back with the sound's length.
  app.WaitText("edtTrimEnd", [](const std::string& text) { return text == "00:04:00"; });
  TypeTime("edtTrimEnd", "00:00:30");
  // 30 seconds lies before the start at one minute, so the field returns to the last end that was
  // taken, and the start and the trimmed length stay as they were.
  app.WaitText("edtTrimEnd", [](const std::string& text) { return text == "00:04:00"; });
  EXPECT_EQ(app.Text("edtTrimStart"), "00:01:00");
  EXPECT_EQ(Row("Long Song.mp3").at(2), "00:03:00");

  // Leaving the start field for the end field applies the start as Enter does.
  app.Type("edtTrimStart", "00:02:00");
  // No Enter is sent here: the click takes the focus from the start field, and that alone has to
  // apply the time.
  app.Click("edtTrimEnd");
  // Two minutes is the slider's middle, 76 + 253 = 329, which puts the mark's left edge at 306.
  // The mark is waited for first, so the row read afterwards already has the new start.
  app.Until({"ping"}, [&](const Result&) {
    return std::abs(app.Geometry("ssSBCutLeft").left - (at(120) - kCutLeftWidth)) <= 1;
  });
  EXPECT_EQ(Row("Long Song.mp3").at(2), "00:02:00");
}
ALSO_OVER_USB(ToneForge, TrimsByTypingTimes);

TEST_F(ToneForge, PlaysPausesAndStops) {
  const std::string mp3 = MakeAudio(app.folder() + "Long Song.mp3", {"Long Song"}, 240);
  StartForge();
  AddFiles({mp3});
  // The count of colours in the picture tells whether bars are drawn: one colour is the bare
  // background.
  EXPECT_EQ(app.Do({"colours", "TntImage1"}), "1") << "the spectrum is plain while nothing plays";
  app.Click("ssSBPlay");
  WaitPlayLook("ssSBPlay hidden ssSBPlayPause+ ssSBMyStop+ ssSBLimitPlay- ssSBLimitPlayPause hidden ");
  EXPECT_FALSE(app.Enabled("edtTrimStart")) << "the times are fixed while the sound plays";
  // The spectrum shows bars over its plain background.
  app.Until({"colours", "TntImage1"}, [](const Result& r) { return r.ok && std::stoi(r.text) > 1; });
  app.Review("TRingtoneForm1", "toneforge_playing");
  // The knob moves along as the sound plays; dragged to the middle, it plays on from there.
  const int startKnob = KnobLeft();
  // With four minutes on about 506 pixels the knob needs nearly half a second for one pixel, so
  // its movement is waited for and not read at once.
  app.Until({"ping"}, [&](const Result&) { return KnobLeft() > startKnob; });
  const JourneyApp::Place slider = app.Geometry("SPPlay");
  // The mouse goes down three pixels inside the knob's left edge, at half the slider's height, and
  // moves by the distance from the knob to the middle. On a slider at 76 that is 506 wide the
  // middle is 329, so a knob at 100 is dragged 229 pixels.
  app.Do({"dragat", "TRingtoneForm1", std::to_string(KnobLeft() + 3),
          std::to_string(slider.top + slider.height / 2),
          std::to_string(slider.left + slider.width / 2 - KnobLeft()), "0"});
  // The sound plays on during the drag, so there is no upper bound; ten pixels of room below the
  // middle allow for where the knob was gripped.
  app.Until({"ping"}, [&](const Result&) { return KnobLeft() > slider.left + slider.width / 2 - 10; });
  const int middle = KnobLeft();
  // A further move from here shows that playing went on after the drag.
  app.Until({"ping"}, [&](const Result&) { return KnobLeft() > middle; });
  app.Click("ssSBPlayPause");
  // Paused is not stopped: the play button is back, but Stop can still be pressed and the trimmed
  // range cannot be played until it is.
  WaitPlayLook("ssSBPlay+ ssSBPlayPause hidden ssSBMyStop+ ssSBLimitPlay- ssSBLimitPlayPause hidden ");
  app.Click("ssSBPlay");
  WaitPlayLook("ssSBPlay hidden ssSBPlayPause+ ssSBMyStop+ ssSBLimitPlay- ssSBLimitPlayPause hidden ");
  app.Click("ssSBMyStop");
  // Stopping, unlike pausing, frees the button for the trimmed range and disables Stop.
  WaitPlayLook("ssSBPlay+ ssSBPlayPause hidden ssSBMyStop- ssSBLimitPlay+ ssSBLimitPlayPause hidden ");
  EXPECT_TRUE(app.Enabled("edtTrimStart"));
  EXPECT_EQ(KnobLeft(), startKnob) << "the knob is back at the start";
}
ALSO_OVER_USB(ToneForge, PlaysPausesAndStops);

TEST_F(ToneForge, PlaysTheTrimmedRangeToItsEnd) {
  const std::string mp3 = MakeAudio(app.folder() + "Long Song.mp3", {"Long Song"}, 240);
  StartForge();
  AddFiles({mp3});
  TypeTime("edtTrimStart", "00:01:00");
  TypeTime("edtTrimEnd", "00:01:04");
  // The range has to be in the row before it is played; it is four seconds long, so it can play
  // out well within the 30 seconds of WaitPlayLook.
  app.Until({"rows", "VstList"}, [](const Result& r) { return r.ok && Cells(r.text).at(2) == "00:00:04"; });
  app.Click("ssSBLimitPlay");
  // The range has its own pair of play and pause buttons. While it is in use the button for the
  // whole sound still shows but cannot be pressed.
  WaitPlayLook("ssSBPlay- ssSBPlayPause hidden ssSBMyStop+ ssSBLimitPlay hidden ssSBLimitPlayPause+ ");
  app.Click("ssSBLimitPlayPause");
  WaitPlayLook("ssSBPlay- ssSBPlayPause hidden ssSBMyStop+ ssSBLimitPlay+ ssSBLimitPlayPause hidden ");
  // Playing goes on from the pause, and nothing presses Stop afterwards: the stopped look below
  // can come from the end of the range alone.
  app.Click("ssSBLimitPlay");
  // The range plays out and the window goes back to its stopped look.
  WaitPlayLook("ssSBPlay+ ssSBPlayPause hidden ssSBMyStop- ssSBLimitPlay+ ssSBLimitPlayPause hidden ");
}
ALSO_OVER_USB(ToneForge, PlaysTheTrimmedRangeToItsEnd);

TEST_F(ToneForge, ConvertsToTheChosenFolderWithoutAPhone) {
  StartForge();
  AddFiles({kAlarmSound});
  TypeTime("edtTrimStart", "00:00:01");
  TypeTime("edtTrimEnd", "00:00:04");
  ChooseOutputFolder();
  EXPECT_EQ(Convert(), "Generate Done.");
  const MediaFacts facts = ReadMedia(outputFolder + "alarm-clock-elapsed.m4r");
  // If the file cannot be opened the other facts say nothing, so the case ends here.
  ASSERT_TRUE(facts.opened);
  EXPECT_EQ(facts.audioCodec, "aac");
  // No codec means that the ringtone has no picture stream, just sound.
  EXPECT_EQ(facts.videoCodec, "");
  // From second 1 to second 4 leaves three seconds; the room is for the encoder, which need not
  // end exactly on the mark.
  EXPECT_NEAR(facts.seconds, 3, 0.3);
  EXPECT_TRUE(app.Enabled("ssSBConvert"));
  EXPECT_FALSE(app.Shows("ssSBCancel"));
}
ALSO_OVER_USB(ToneForge, ConvertsToTheChosenFolderWithoutAPhone);

TEST_F(ToneForge, ConvertsAndImportsToThePhone) {
  const std::string mp3 = MakeAudio(app.folder() + "Long Song.mp3", {"Long Song"}, 240);
  StartForge();
  PlugInPhone();
  AddFiles({kRingSound, mp3});
  app.ClickRow("VstList", "Long Song.mp3");
  // The trim fields belong to the current row. An end of 00:04:00 shows that they have changed
  // over to the long song; typed earlier, the time could land on the ring sound, whose end is
  // 00:00:01.
  app.WaitText("edtTrimEnd", [](const std::string& text) { return text == "00:04:00"; });
  TypeTime("edtTrimEnd", "00:00:20");
  app.Until({"rows", "VstList"},
            [](const Result& r) { return r.ok && r.text.find("00:00:20") != std::string::npos; });
  ChooseOutputFolder();
  EXPECT_EQ(Convert(), "Generate Done.");
  // The file is measured as well as the row, so a trim that is shown but not used in the
  // conversion would be noticed.
  EXPECT_NEAR(ReadMedia(outputFolder + "Long Song.m4r").seconds, 20, 0.5);
  std::vector<std::string> names;
  // This reads the phone's own folder: each ringtone it lists must also have its sound file there.
  for (const RingtoneEntry& entry : PhoneRingtones()) {
    names.push_back(entry.name);
    EXPECT_TRUE(entry.fileExists) << entry.key;
  }
  // The order on the phone is not part of the check, so the names are sorted first; they are the
  // file names without their ending.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Long Song", "phone-incoming-call"}));
}
ALSO_OVER_USB(ToneForge, ConvertsAndImportsToThePhone);

TEST_F(ToneForge, ConvertsWithoutImportWhenTheBoxIsCleared) {
  StartForge();
  PlugInPhone();
  AddFiles({kRingSound});
  ChooseOutputFolder();
  // PlugInPhone returns with the box checked, so one click on its caption clears it.
  app.Click("lblExport");
  app.Until({"state", "cbExport"},
            [](const Result& r) { return r.ok && r.text == "visible enabled unchecked"; });
  EXPECT_EQ(Convert(), "Generate Done.");
  EXPECT_TRUE(ReadMedia(outputFolder + "phone-incoming-call.m4r").opened);
  // The phone is still plugged in, so the cleared box is what keeps the ringtone off it.
  EXPECT_TRUE(PhoneRingtones().empty());
}
ALSO_OVER_USB(ToneForge, ConvertsWithoutImportWhenTheBoxIsCleared);

TEST_F(ToneForge, StopsAConversionAndImportsNothingWhenTold) {
  const std::string mp3 = MakeAudio(app.folder() + "Song 0.mp3", {"Song"}, 240);
  std::vector<std::string> songs{mp3};
  for (const char* copy : {"Song 1.mp3", "Song 2.mp3", "Song 3.mp3"}) {
    // The song is encoded once and then copied. Each copy needs a path of its own, as the list
    // refuses a file it already has.
    ASSERT_TRUE(RunProgram({"cp", mp3, app.folder() + copy}));
    songs.push_back(app.folder() + copy);
  }
  StartForge();
  PlugInPhone();
  AddFiles(songs);
  ChooseOutputFolder();
  app.Click("ssSBConvert");
  // Cancel shows only while a conversion runs; four songs of four minutes give it work enough to
  // be caught in the middle.
  app.WaitShown("ssSBCancel");
  app.Click("ssSBCancel");
  const std::string box = app.WaitBox();
  // The question has a line break of its own. Cutting after the first break takes off the title
  // alone, so both lines of the question are compared.
  EXPECT_EQ(box.substr(box.find('\n') + 1),
            "Do you want to import thes ringtones \nhave been generated to iPhone?");
  app.Answer("No");
  // The button's going marks the end of the stopped conversion, so the window and the phone are
  // looked at after it.
  app.WaitGone("ssSBCancel");
  EXPECT_TRUE(app.Enabled("ssSBConvert"));
  EXPECT_TRUE(app.Enabled("CheckList"));
  EXPECT_TRUE(PhoneRingtones().empty());
}
ALSO_OVER_USB(ToneForge, StopsAConversionAndImportsNothingWhenTold);

// The list window, over a phone that got two ringtones from this program.
class ToneForgeList : public ToneForge {
 protected:
  // Takes the whole way through the program for each case, so the ringtones on the phone are ones
  // it wrote itself. A failed ASSERT here keeps the case's body from running on a phone without
  // them.
  void SetUp() override {
    StartForge();
    PlugInPhone();
    AddFiles({kRingSound, kAlarmSound});
    ChooseOutputFolder();
    ASSERT_EQ(Convert(), "Generate Done.");
    ASSERT_EQ(PhoneRingtones().size(), 2u);
    app.Click("CheckList");
    app.WaitShown("TListForm");
    // The list is filled before a case begins, so the cases can read its rows without waiting.
    app.WaitRow("ListView1", "alarm-clock-elapsed");
  }

  // Reads the phone's folder anew at each call, so it tells what is stored there now and not what
  // the window shows. The key is the name of the sound file under iTunes_Control/Ringtones; it is
  // empty when no ringtone has the name.
  std::string KeyOf(const std::string& name) {
    for (const RingtoneEntry& entry : PhoneRingtones())
      if (entry.name == name) return entry.key;
    return "";
  }

  // Reads and closes a message as Convert does. It returns once the box has gone, so the next step
  // cannot meet the old one.
  std::string AnswerBox() {
    const std::string box = app.WaitBox();
    app.Answer("OK");
    app.Until({"box"}, [](const Result& r) { return !r.ok; });
    return box.substr(box.find('\n') + 1);
  }
};

TEST_F(ToneForgeList, ListsAndClosesRingtonesOnThePhone) {
  app.Review("TListForm", "toneforge_list");
  std::vector<std::string> rows = app.Rows("ListView1");
  std::vector<std::vector<std::string>> painted;
  // The list has one column, so a row is its own single cell. The painted rows are compared in the
  // list's own order, which is why the sorting comes after.
  for (const std::string& row : rows) painted.push_back({row});
  EXPECT_EQ(PaintedMismatch(app.PaintedRows("ListView1"), {"Ringtone Name"}, painted), "");
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"alarm-clock-elapsed", "phone-incoming-call"}));
  app.Click("TListForm/Close");
  app.WaitGone("TListForm");
}
ALSO_OVER_USB(ToneForgeList, ListsAndClosesRingtonesOnThePhone);

TEST_F(ToneForgeList, RenamesARingtone) {
  app.ClickRow("ListView1", "alarm-clock-elapsed");
  // A click on a row puts its name into the field. Typing waits for that, or the name arriving
  // late could replace the new one.
  app.WaitText("Edit1", [](const std::string& text) { return text == "alarm-clock-elapsed"; });
  app.Type("Edit1", "Wake Up");
  app.Click("RenameRingtone");
  EXPECT_EQ(AnswerBox(), "Rename success.");
  app.WaitRow("ListView1", "Wake Up");
  // The new name must be on the phone and the old one gone, which a change in the window alone
  // would not bring about.
  EXPECT_NE(KeyOf("Wake Up"), "");
  EXPECT_EQ(KeyOf("alarm-clock-elapsed"), "");
}
ALSO_OVER_USB(ToneForgeList, RenamesARingtone);

TEST_F(ToneForgeList, RemovesARingtone) {
  // The key is fetched before the removal; afterwards the name is no longer found and the path
  // below would lose its file name.
  const std::string key = KeyOf("phone-incoming-call");
  app.ClickRow("ListView1", "phone-incoming-call");
  app.Click("RemoveRingtone");
  EXPECT_EQ(AnswerBox(), "Remove success.");
  EXPECT_EQ(app.Rows("ListView1"), (std::vector<std::string>{"alarm-clock-elapsed"}));
  EXPECT_EQ(KeyOf("phone-incoming-call"), "");
  // The entry and its sound file have to go together, or the phone would keep a file that no list
  // names.
  EXPECT_FALSE(Exists(phoneFolder + "iTunes_Control/Ringtones/" + key));
  EXPECT_NE(KeyOf("alarm-clock-elapsed"), "");
}
ALSO_OVER_USB(ToneForgeList, RemovesARingtone);

TEST_F(ToneForgeList, ExportsRingtonesToAFolder) {
  const std::string folder = app.folder() + "exported/";
  mkdir(folder.c_str(), 0755);
  app.ClickRow("ListView1", "alarm-clock-elapsed");
  // With Ctrl the second row joins the first in the selection, so one export has to write both
  // files.
  app.ClickRow("ListView1", "phone-incoming-call", "left", "ctrl");
  app.Click("ExportBtn");
  EXPECT_EQ(Cells(app.WaitChooser()).at(1), "Please Select the Folder to save ringtone");
  app.Choose({folder});
  EXPECT_EQ(AnswerBox(), "Export Ringtone success.");
  // The exported files are opened and measured, so an empty or broken copy would fail here; the
  // sound's 6.1 seconds lie within the half second of room.
  EXPECT_NEAR(ReadMedia(folder + "alarm-clock-elapsed.m4r").seconds, 6, 0.5);
  EXPECT_EQ(ReadMedia(folder + "phone-incoming-call.m4r").audioCodec, "aac");
}
ALSO_OVER_USB(ToneForgeList, ExportsRingtonesToAFolder);

TEST_F(ToneForge, NoticesThePhoneComingAndGoing) {
  StartForge();
  EXPECT_FALSE(app.Enabled("CheckList"));
  PlugInPhone();
  // PlugInPhone has already waited for the phone to be noticed, so the button is read without a
  // wait.
  EXPECT_TRUE(app.Enabled("CheckList"));
  UnplugPhone();
  // Only the beginning of the state is compared, so the wait ends whether or not the box is
  // checked.
  app.Until({"state", "cbExport"},
            [](const Result& r) { return r.ok && r.text.rfind("visible disabled", 0) == 0; });
  EXPECT_FALSE(app.Enabled("CheckList"));
  // Without a phone, "Import to iPhone" does not change.
  app.Click("lblExport");
  EXPECT_EQ(app.Do({"state", "cbExport"}), "visible disabled checked");
  ReplugPhone();
  // ReplugPhone does not wait for the window as PlugInPhone does, so the case waits here.
  app.Until({"state", "CheckList"}, [](const Result& r) { return r.ok && r.text == "visible enabled"; });
}
ALSO_OVER_USB(ToneForge, NoticesThePhoneComingAndGoing);

// The phone's media folder is empty, as on a phone that never met a computer.
TEST_F(ToneForge, FindsAPhoneThatWasPluggedInBeforeItStarted) {
  // This must come before StartForge: without USB the phone is announced through the environment,
  // which is set before the program starts.
  PhonePluggedInBeforeStart();
  StartForge();
  app.Until({"state", "CheckList"}, [](const Result& r) { return r.ok && r.text == "visible enabled"; });
  // A phone without ringtones: an empty list, and nothing to remove.
  app.Click("CheckList");
  app.WaitShown("TListForm");
  EXPECT_TRUE(app.Rows("ListView1").empty());
  // Nothing is selected in the empty list, so the click must bring a message and not a removal.
  app.Click("RemoveRingtone");
  const std::string box = app.WaitBox();
  EXPECT_EQ(box.substr(box.find('\n') + 1), "Please choose the ringtone.");
  app.Answer("OK");
  app.Until({"box"}, [](const Result& r) { return !r.ok; });
  app.Click("TListForm/Close");
  app.WaitGone("TListForm");
}
ALSO_OVER_USB(ToneForge, FindsAPhoneThatWasPluggedInBeforeItStarted);

}  // namespace
}  // namespace journey
