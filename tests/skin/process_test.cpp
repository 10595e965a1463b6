/*
 * Tests TSkinProcess, which works as a progress bar with a fill alone or as a slider when it also
 * has a thumb. The pictures are made afresh in a temporary directory for each test. Positions run
 * from 0 to 100 and are mapped onto the extent given to SetExtRange. Fill and thumb are measured
 * in the parent's coordinates, so the expected values include the bar's own place at (20, 50).
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include "skin/skin_process.h"
#include "skin/ss_button.h"
#include "skin_fixture.h"

namespace {

struct ProcessFixture : ::testing::Test {
  void SetUp() override {
    fillPath = dir.filePath("pprog.bmp");
    knobPath = dir.filePath("slide.bmp");
    // A fatal failure in SetUp keeps the test body from running, so no test starts without its
    // pictures.
    ASSERT_TRUE(Picture(10, 8, 0x00AA00).SaveToFile(fillPath));
    ASSERT_TRUE(Strip(16, 16, 3).SaveToFile(knobPath));
    bar = new TSkinProcess(&parent);
    bar->setGeometry(20, 50, 434, 18);
  }
  void MakeSlider(bool fixedRange, bool freeMode) {
    ASSERT_TRUE(bar->SetImage2(fillPath));
    ASSERT_TRUE(bar->SetImage3(knobPath));
    bar->SetBaseLine(9);
    bar->SetExtRange(0, bar->width());
    if (fixedRange) bar->SetImage2Range(100, 50);
    bar->SetFreeMode(freeMode);
    // The callback is set last, so whatever the preparation raises is not among the reports.
    bar->OnProcessChange = [this](TSkinProcess*, int p) { reports.push_back(p); };
  }
  int ThumbCentre() const { return bar->Thumb()->x() + bar->Thumb()->width() / 2; }
  QTemporaryDir dir;
  QString fillPath, knobPath;
  QWidget parent;
  TSkinProcess* bar;
  std::vector<int> reports;
};

TEST_F(ProcessFixture, ProgressBarFillWidths) {
  ASSERT_TRUE(bar->SetImage2(fillPath));
  bar->SetBaseLine(9);
  bar->SetExtRange(0, 434);
  // The fill is centred on the base line: the bar's top at 50, plus 9, minus half of the fill's
  // height of 8.
  EXPECT_EQ(bar->Fill()->y(), 50 + 9 - 4);
  struct Case {
    int position, width;
  };
  // Widths are cut, not rounded up: 434 * 33 / 100 = 143.22 gives 143.
  for (Case c : {Case{50, 217}, Case{33, 143}, Case{0, 0}, Case{100, 434}}) {
    bar->Setprocess(c.position);
    EXPECT_EQ(bar->Fill()->width(), c.width) << c.position;
  }
  EXPECT_EQ(bar->Getprocess(), 0);  // no thumb
}

TEST_F(ProcessFixture, SliderPositionsAndTrackClicks) {
  MakeSlider(false, false);
  bar->Setprocess(0);
  EXPECT_EQ(ThumbCentre(), 20);
  bar->Setprocess(50);
  EXPECT_EQ(ThumbCentre(), 20 + 217);
  EXPECT_EQ(bar->Getprocess(), 50);
  EXPECT_TRUE(reports.empty());  // Setprocess never reports
  // A click at x = 10 in the bar puts the thumb's centre at 20 + 10 = 30. The report is 10 / 434 *
  // 100 = 2.3, cut to 2.
  bar->MyOnMouseDown(bar, ui::mbLeft, ui::ssLeft, 10, 5);
  EXPECT_EQ(ThumbCentre(), 30);
  EXPECT_EQ(bar->Fill()->width(), 10);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], static_cast<int>(10.0 / 434 * 100));
  bar->MyOnMouseDown(bar, ui::mbLeft, ui::ssLeft, 5000, 5);  // clamped to the track's end
  EXPECT_EQ(ThumbCentre(), 20 + 434);
  EXPECT_EQ(bar->Getprocess(), 100);
}

TEST_F(ProcessFixture, DraggingReportsOnReleaseOrOnEveryMove) {
  MakeSlider(false, false);
  bar->Setprocess(0);
  // The press at 8 is the point held. The move to 108 therefore shifts the thumb by 100, and the
  // release reports 23.
  bar->Image3OnMouseDown(bar->Thumb(), ui::mbLeft, ui::ssLeft, 8, 8);
  bar->Image3OnMouseMove(bar->Thumb(), ui::ssLeft, 8 + 100, 8);
  EXPECT_EQ(ThumbCentre(), 120);
  EXPECT_TRUE(reports.empty());
  bar->Image3OnMouseUp(bar->Thumb(), ui::mbLeft, 0, 0, 0);
  EXPECT_EQ(reports, std::vector<int>{static_cast<int>(100.0 / 434 * 100)});
  // Now each move reports by itself: one report from before and two moves make three.
  bar->SetMoveChangeNotify(true);
  bar->Image3OnMouseDown(bar->Thumb(), ui::mbLeft, ui::ssLeft, 8, 8);
  bar->Image3OnMouseMove(bar->Thumb(), ui::ssLeft, 8 + 10, 8);
  bar->Image3OnMouseMove(bar->Thumb(), ui::ssLeft, 8 + 10, 8);
  EXPECT_EQ(reports.size(), 3u);
  bar->Image3OnMouseMove(bar->Thumb(), ui::ssLeft, 8 - 1000, 8);  // held at the left end
  EXPECT_EQ(ThumbCentre(), 20);
}

TEST_F(ProcessFixture, FixedRangeClampsUnlessFreeMode) {
  struct Case {
    bool freeMode;
    int position;
    int centre;
  };
  // The marked range starts at 100 and is 50 long, so the centre runs from 120 to 170. Free mode
  // opens the whole track, from 20 to 454.
  for (Case c :
       {Case{false, 0, 20 + 100}, Case{false, 100, 20 + 150}, Case{true, 0, 20}, Case{true, 100, 454}}) {
    QWidget host;
    TSkinProcess* b = new TSkinProcess(&host);
    b->setGeometry(20, 50, 434, 18);
    ASSERT_TRUE(b->SetImage2(fillPath));
    ASSERT_TRUE(b->SetImage3(knobPath));
    b->SetExtRange(0, 434);
    b->SetImage2Range(100, 50);
    b->SetFreeMode(c.freeMode);
    b->Setprocess(c.position);
    EXPECT_EQ(b->Thumb()->x() + b->Thumb()->width() / 2, c.centre) << c.freeMode << " " << c.position;
    EXPECT_EQ(b->Fill()->width(), 50);  // the fill keeps the marked range
    EXPECT_EQ(b->Fill()->x(), 120);
  }
}

TEST_F(ProcessFixture, EmptyExtentAndMissingPictures) {
  MakeSlider(false, false);
  // With no extent there is nothing to divide by, and the answer has to be 0.
  bar->SetExtRange(0, 0);
  EXPECT_EQ(bar->Getprocess(), 0);
  QWidget host;
  TSkinProcess b(&host);
  EXPECT_FALSE(b.SetImage2(dir.filePath("missing.bmp")));
  EXPECT_FALSE(b.SetImage3(dir.filePath("missing.bmp")));
  b.SetExtRange(0, 100);
  b.Setprocess(50);
  // With neither picture loaded the position set is still read back, unlike the bar above that had
  // a fill only.
  EXPECT_EQ(b.Getprocess(), 50);
}

TEST_F(ProcessFixture, ScaledFormsScaleFillThumbAndBaseLine) {
  // The ratio is set before the pictures are loaded, and they come out scaled: the fill's 8 * 120
  // / 96 = 10.
  bar->ChangeScale(120, 96);
  ASSERT_TRUE(bar->SetImage2(fillPath));
  EXPECT_EQ(bar->Fill()->height(), 10);
  ASSERT_TRUE(bar->SetImage3(knobPath));
  // The height goes through DivNum: 16 div 3 = 5, scaled 6, times 3.
  EXPECT_EQ(bar->Thumb()->size(), QSize(20, 18));
  bar->SetBaseLine(8);
  EXPECT_EQ(bar->BaseLine(), 10);
}

}  // namespace
