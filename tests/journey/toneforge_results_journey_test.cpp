// Tone Forge's results as a person sees them: what was typed is what gets converted, the list
// holds still under a running conversion, the window has its name, and what fails says why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

namespace journey {
namespace {

const std::string kAlarmSound = "/usr/share/sounds/freedesktop/stereo/alarm-clock-elapsed.oga";  // 6.1 s
const std::string kTitle = "Corvana iPhone Tone Forge";

// The row's cells: source, original length, trimmed length, destination, check.
std::vector<std::string> CellsOf(const std::string& row) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t tab; (tab = row.find('\t', start)) != std::string::npos; start = tab + 1)
    cells.push_back(row.substr(start, tab - start));
  cells.push_back(row.substr(start));
  return cells;
}

// What the program wrote to its product log, wherever under the run's folder it keeps it.
std::string ProductLogOf(const std::string& folder) {
  std::string text;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().filename() == "product.log") text += ReadFile(entry.path().string());
  return text;
}

class ToneForgeResults : public ::testing::Test {
 protected:
  JourneyApp app{"tonestart"};
  std::string out = app.folder() + "out/";

  // Started, with the files in its list and `out` as its output folder.
  void StartWith(const std::vector<std::string>& files) {
    app.Start();
    app.WaitShown("TRingtoneForm1");
    app.Click("ssSBInput");
    app.WaitChooser();
    app.Choose(files);
    app.Until({"rows", "VstList"}, [&](const Result& r) {
      return r.ok && !r.text.empty() &&
             static_cast<std::size_t>(std::count(r.text.begin(), r.text.end(), '\n')) + 1 == files.size();
    });
    mkdir(out.c_str(), 0755);
    app.Click("ssSBOutput");
    EXPECT_EQ(CellsOf(app.WaitChooser()).at(1), "Select Output Folder");
    app.Choose({out});
    app.WaitText("edtOutput", [&](const std::string& text) { return text == out; });
  }

  std::vector<std::string> FirstRow() { return CellsOf(app.Rows("VstList").at(0)); }

  // The message box that shows, answered with OK: its text without the caption.
  std::string AnswerBox(std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const std::string box = app.WaitBox(timeout);
    app.Answer("OK");
    app.Until({"box"}, [](const Result& r) { return !r.ok; });
    return box.substr(box.find('\n') + 1);
  }
};

// The time is typed and Convert pressed at once: no Enter, no Tab, and the skin button takes
// no focus from the field.
TEST_F(ToneForgeResults, ConvertsTheTimeTypedWithoutEnter) {
  StartWith({kAlarmSound});
  app.Type("edtTrimEnd", "00:00:03");
  app.Click("ssSBConvert");
  EXPECT_EQ(AnswerBox(std::chrono::seconds(120)), "Generate Done.");
  const MediaFacts facts = ReadMedia(out + "alarm-clock-elapsed.m4r");
  ASSERT_TRUE(facts.opened);
  EXPECT_NEAR(facts.seconds, 3, 0.3);
  EXPECT_EQ(FirstRow().at(2), "00:00:03") << "the list shows what was converted";
}

// A start equal to the end is no range; a length of 0 would convert to the end of the file.
TEST_F(ToneForgeResults, RefusesAnEmptyRange) {
  StartWith({kAlarmSound});
  app.Type("edtTrimStart", "00:00:02");
  app.Key("edtTrimStart", "Return");
  app.Until({"rows", "VstList"}, [](const Result& r) { return r.ok && CellsOf(r.text).at(2) != "00:00:06"; });
  const std::string trimmed = FirstRow().at(2);
  app.Type("edtTrimEnd", "00:00:02");
  app.Key("edtTrimEnd", "Return");
  app.WaitText("edtTrimEnd", [](const std::string& text) { return text == "00:00:06"; });
  EXPECT_EQ(FirstRow().at(2), trimmed) << "the range is as before";
  app.Click("ssSBConvert");
  EXPECT_EQ(AnswerBox(std::chrono::seconds(120)), "Generate Done.");
  EXPECT_NEAR(ReadMedia(out + "alarm-clock-elapsed.m4r").seconds, 4, 0.4);
}

TEST_F(ToneForgeResults, NamesItsWindow) {
  app.Start();
  app.WaitShown("TRingtoneForm1");
  EXPECT_EQ(app.Text("TRingtoneForm1"), kTitle);
}

// Long sounds, so that the run is still going while the person looks.
TEST_F(ToneForgeResults, HoldsTheListStillWhileItConverts) {
  std::vector<std::string> songs{MakeAudio(app.folder() + "Song 0.mp3", {"Song"}, 600)};
  for (const char* copy : {"Song 1.mp3", "Song 2.mp3", "Song 3.mp3", "Song 4.mp3"}) {
    ASSERT_TRUE(RunProgram({"cp", songs[0], app.folder() + copy}));
    songs.push_back(app.folder() + copy);
  }
  StartWith(songs);
  app.Click("ssSBConvert");
  app.WaitShown("ssSBCancel");
  for (const char* control : {"btnClearAll", "ssSBInput", "btnLoadCVD", "btnRename"})
    EXPECT_FALSE(app.Enabled(control)) << control << " is enabled while the list's items are converted";
  app.Click("ssSBCancel");
  app.WaitGone("ssSBCancel");
  for (const char* control : {"btnClearAll", "ssSBInput", "btnLoadCVD", "btnRename", "ssSBConvert"})
    EXPECT_TRUE(app.Enabled(control)) << control;
  app.Click("btnClearAll");
  app.Until({"rows", "VstList"}, [](const Result& r) { return r.ok && r.text.empty(); });
  EXPECT_FALSE(app.Enabled("ssSBConvert")) << "nothing is left to convert";
}

// A computer whose sound output cannot be opened: SDL finds no driver to play through.
TEST_F(ToneForgeResults, SaysWhenThereIsNoSoundOutput) {
  app.SetEnv("SDL_AUDIODRIVER", "no-such-output");
  StartWith({kAlarmSound});
  app.Click("ssSBPlay");
  EXPECT_EQ(AnswerBox(std::chrono::seconds(20)),
            "No sound output can be opened on this computer, so the sound cannot be played.");
  EXPECT_TRUE(app.Enabled("ssSBPlay"));
  EXPECT_FALSE(app.Shows("ssSBPlayPause")) << "nothing plays that could be paused";
  EXPECT_FALSE(app.Enabled("ssSBMyStop"));
  EXPECT_TRUE(app.Enabled("edtTrimStart"));
  EXPECT_NE(ProductLogOf(app.folder()).find("no sound output"), std::string::npos) << "SDL's reason is kept";
}

// The desktop's opener is there but fails, as it does where no browser is set up.
TEST_F(ToneForgeResults, SaysWhenTheDesktopCannotOpenHelpOrTheHomepage) {
  const std::string desktop = app.folder() + "desktop/";
  mkdir(desktop.c_str(), 0755);
  {
    std::ofstream opener(desktop + "xdg-open");
    opener << "#!/bin/sh\nexit 3\n";
  }
  chmod((desktop + "xdg-open").c_str(), 0755);
  app.SetEnv("PATH", desktop + ":" + std::getenv("PATH"));
  app.Start();
  app.WaitShown("TRingtoneForm1");
  struct Case {
    const char* name;
    std::vector<std::string> gesture;
    std::string target;
  };
  const Case cases[] = {
      {"Help", {"click", "lblHelp"}, "help.html."},
      {"Homepage", {"click", "lblHome"}, "http"},
  };
  for (const Case& c : cases) {
    app.Do(c.gesture);
    const std::string said = AnswerBox(std::chrono::seconds(20));
    EXPECT_EQ(said.rfind("The desktop could not open ", 0), 0u) << c.name << ": " << said;
    EXPECT_NE(said.find(c.target), std::string::npos) << c.name << ": " << said;
  }
  // Support is in the help menu only.
  app.Click("ssSBMenu");
  app.PickMenuItem("Support");
  EXPECT_EQ(AnswerBox(std::chrono::seconds(20)).rfind("The desktop could not open http", 0), 0u);
  EXPECT_NE(ProductLogOf(app.folder()).find("the desktop's opener ended with status 3"), std::string::npos);
}

}  // namespace
}  // namespace journey
