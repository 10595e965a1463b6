// ClipMorph with pictures and discs: photos added, seen as thumbnails, exported and copied to
// another iPod; one title of a DVD of several, with its second sound track, put on the iPod.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "tests/journey/support/clipmorph_steps.h"
#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/painted_check.h"

namespace journey {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ClipMorphMedia : public ClipMorphJourney {};

// Two titles, each with two sound tracks of tones of their own: the second title with its
// second track is what lands on the iPod, heard at that track's pitch.
TEST_F(ClipMorphMedia, ImportsOneTitleOfADvdWithItsSecondSoundTrack) {
  const std::string disc = MakeDvdTitles(app.folder() + "dvd", {{3, {440, 1000}}, {3, {660, 1500}}});
  StartWithIPod();
  LoadDvd(disc);
  app.WaitRow("TConvertForm1/VstList", "Title_02");
  EXPECT_EQ(
      PaintedMismatch(app.PaintedRows("TConvertForm1/VstList"), {"File Name", "File Length", "Output Name"},
                      {{disc + "/VIDEO_TS", "", ""},
                       {"Title_01", "00:00:03", "Title_01.mp4"},
                       {"Title_02", "00:00:03", "Title_02.mp4"}}),
      "");
  // The first title is left out.
  app.ClickRow("TConvertForm1/VstList", "Title_01");
  app.Key("TConvertForm1/VstList", "Space");
  app.Until({"rows", "TConvertForm1/VstList"},
            [](const Result& r) { return r.ok && Has(r.text, "Title_01\t00:00:03\tTitle_01.mp4\t[ ]"); });
  app.ClickRow("TConvertForm1/VstList", "Title_02");
  app.WaitText("TConvertForm1/cboAudio", [](const std::string& text) { return text == "English (AC3 1ch)"; });
  app.PickCombo("TConvertForm1/cboAudio", "French (AC3 1ch)");
  app.WaitText("TConvertForm1/cboAudio", [](const std::string& text) { return text == "French (AC3 1ch)"; });
  app.Click("TConvertForm1/ssSBStart");
  app.WaitGone("TConvertForm1", std::chrono::seconds(240));
  FinishProgress();
  const IPodContent content = ReadIPod(ipod);
  ASSERT_EQ(content.tracks.size(), 1u);
  EXPECT_TRUE(content.unnamedFiles.empty());
  const MediaFacts facts = ReadMedia(content.tracks[0].path);
  EXPECT_FALSE(facts.videoCodec.empty());
  EXPECT_NEAR(facts.seconds, 3, 0.5);
  EXPECT_NEAR(ToneFrequency(content.tracks[0].path), 1500, 40) << "the second title's second track";
}

// Photos as a person meets them: picked files added, their thumbnails shown in place of rows,
// one exported to a folder of the PC and copied to the other iPod.
TEST_F(ClipMorphMedia, AddsShowsExportsAndCopiesPhotos) {
  const std::string second = app.folder() + "second/";
  MakeIPod(second, "Second iPod");
  StartWithIPod({}, ipod + ":" + second);
  app.WaitRow("TntTreeDevice", "Second iPod");
  OpenCategory("Photo");
  const int plain = std::stoi(app.Do({"colours", "TntListDetail"}));
  app.Click("ssSBAdd");
  EXPECT_EQ(SplitText(app.WaitChooser(), '\t').at(0), "open-multiple");
  app.Choose({MakePicture(app.folder() + "first.jpg"), MakePicture(app.folder() + "second.png")});
  EXPECT_TRUE(Has(FinishProgress(), "2 files are successfully handled.")) << "the import";
  EXPECT_EQ(PhotoCount(ipod), 2);

  // Thumbnails in a grid, each over its check box and caption.
  app.Until({"ping"}, [&](const Result&) {
    return PaintedMismatch(app.PaintedRows("TntListDetail"), {}, {{"Photo 1", "Photo 2"}}).empty();
  });
  EXPECT_GT(std::stoi(app.Do({"colours", "TntListDetail"})), plain + 100) << "the pictures show";

  Check("Photo 2");
  const std::string target = app.home() + "Pictures";
  mkdir(target.c_str(), 0755);
  app.Click("ssSBtoPC");
  app.WaitChooser();
  app.Choose({target});
  EXPECT_TRUE(Has(FinishProgress(), "1 files are successfully handled.")) << "the export";
  const std::vector<std::string> exported = Listing(target);
  ASSERT_EQ(exported.size(), 1u);
  const MediaFacts picture = ReadMedia(target + "/" + exported[0]);
  EXPECT_TRUE(picture.opened) << exported[0];
  EXPECT_GT(picture.width, 0);

  EXPECT_TRUE(Has(CopyCheckedTo("Second iPod"), "1 files are successfully handled.")) << "the copy";
  EXPECT_EQ(PhotoCount(second), 1);
  EXPECT_EQ(PhotoCount(ipod), 2);
}

// A file of a long name: its list row elided as painted, its name shortened in the middle of
// the conversion window's banner (the review of each window sees the line fit), and the
// converted track on the iPod.
TEST_F(ClipMorphMedia, ConvertsAFileOfALongName) {
  const std::string name = "A Song With A Really Long Name That Goes On And On Forever More";
  const std::string file = MakeAudio(app.folder() + name + ".flac", {"Long One"}, 5);
  StartWithIPod();
  OpenCategory("Music");
  AddToConvertDialog({file});
  const JourneyApp::PaintedList painted = app.PaintedRows("TConvertForm1/VstList");
  ASSERT_EQ(painted.rows.size(), 1u);
  EXPECT_TRUE(Has(painted.rows[0].at(0), "\xE2\x80\xA6")) << painted.rows[0].at(0);
  app.Click("TConvertForm1/ssSBStart");
  app.WaitGone("TConvertForm1", std::chrono::seconds(180));
  EXPECT_TRUE(Has(FinishProgress(), "1 files are successfully handled."));
  EXPECT_TRUE(app.ReviewedWindows().count("TRipDlg_Form1"));
  const IPodContent content = ReadIPod(ipod);
  ASSERT_EQ(content.tracks.size(), 1u);
  EXPECT_EQ(content.tracks[0].title, "Long One");
}

}  // namespace
}  // namespace journey
