// The file choosers as the programs open them, Qt's own dialog and not a stand-in: each kind
// (one file, several files, a folder, a name to save under) answered through the dialog's
// widgets, by a path typed into its name field or by clicks on its list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/journey/support/clipmorph_steps.h"
#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

namespace journey {
namespace {

// A chooser that took its answer closes at once; one that stays open did not take it.
constexpr auto kChooserCloses = std::chrono::seconds(20);

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(RealFileDialogs, ToneForgeTakesSeveralFilesAndAFolder) {
  JourneyApp app{"tonestart"};
  app.UseRealFileDialogs();
  const std::string sounds = app.home() + "Sounds/";
  mkdir(sounds.c_str(), 0755);
  for (const char* title : {"First", "Second", "Third"}) MakeAudio(sounds + title + ".mp3", {title});
  app.Start();
  app.WaitShown("TRingtoneForm1");

  // Several files: the folder typed, then two of its files picked with the mouse.
  app.Click("ssSBInput");
  app.TypeIntoFileDialog(sounds);
  app.ClickInFileDialog("First.mp3");
  app.ClickInFileDialog("Third.mp3", "ctrl");
  app.WaitText("QFileDialog/fileNameEdit",
               [](const std::string& text) { return text == "\"First.mp3\" \"Third.mp3\""; });
  app.Key("QFileDialog", "Return");
  app.WaitGone("QFileDialog", kChooserCloses);
  app.Until({"rows", "VstList"}, [](const Result& r) { return r.ok && Has(r.text, "Third.mp3"); });
  const std::vector<std::string> rows = app.Rows("VstList");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(Has(rows[0] + rows[1], "First.mp3"));
  EXPECT_FALSE(Has(rows[0] + rows[1], "Second.mp3"));

  // A folder: its path typed and Enter, which a chooser of folders takes as the answer.
  const std::string tones = app.home() + "Tones/";
  mkdir(tones.c_str(), 0755);
  app.Click("ssSBOutput");
  app.TypeIntoFileDialog(tones);
  app.WaitGone("QFileDialog", kChooserCloses);
  app.WaitText("edtOutput", [&](const std::string& text) { return text == tones; });
  EXPECT_TRUE(app.ReviewedWindows().count("QFileDialog"));
}

class RealFileDialogsOfClipMorph : public ClipMorphJourney {};

TEST_F(RealFileDialogsOfClipMorph, SavesABackupUnderATypedNameAndOpensIt) {
  app.UseRealFileDialogs();
  StartWithIPod({Song("Alpha")});
  app.ClickRow("TntTreeDevice", "Journey iPod");

  // A name to save under.
  const std::string backup = app.home() + "before road.bak";
  app.Key("TntTreeDevice", "Ctrl+B");
  app.TypeIntoFileDialog(backup);
  app.WaitGone("QFileDialog", kChooserCloses);
  app.Until({"ping"}, [&](const Result&) { return Exists(backup); });

  NewPlaylist("Road");
  ASSERT_EQ(ReadIPod(ipod).playlists.size(), 1u);

  // One file to open.
  app.ClickRow("TntTreeDevice", "Journey iPod");
  app.Key("TntTreeDevice", "Ctrl+R");
  app.TypeIntoFileDialog(backup);
  app.WaitGone("QFileDialog", kChooserCloses);
  app.Until({"rows", "TntTreeDevice"}, [](const Result& r) { return r.ok && !Has(r.text, "Road"); });
  EXPECT_TRUE(ReadIPod(ipod).playlists.empty());
}

}  // namespace
}  // namespace journey
