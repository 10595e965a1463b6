// The trim marks of the two ringtone windows: the ringtone maker's fractional marks over a
// 506-pixel slider, and the transfer dialog's whole-pixel marks over a 526-pixel one.
#include "courier/jobs/ringtone/trim_marks.h"

#include <gtest/gtest.h>

#include "courier/jobs/helpers/time_text.h"
#include "courier/jobs/medialist/mui_item_info.h"
#include "jobs_test_support.h"

namespace {

constexpr int kL = 76;
constexpr int kW = 506;
constexpr int kCutWidth = 23;
// The transfer dialog's slider and left cut button.
constexpr int kDialogL = 71;
constexpr int kDialogW = 526;
constexpr int kDialogCutWidth = 22;

std::u16string U(const char* text) { return U16(text); }
std::string N(const std::u16string& text) { return U8(text); }

MuiItemInfo ItemOf(double duration) {
  MuiItemInfo item;
  item.taskView.input.probe.duration = duration;
  item.taskView.input.rangeStart = 0;
  item.taskView.input.rangeLength = duration;
  return item;
}

// Marks over a 30-second item covering the whole slider.
class MarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    marks_.currentItem = [this] { return &item_; };
    marks_.LoadFromItem();
    marks_.PlaceMarkButtons();
    marks_.ShowMarkTimes();
  }
  double S() const { return item_.taskView.input.rangeStart; }
  double T() const { return item_.taskView.input.rangeLength; }
  MuiItemInfo item_ = ItemOf(30);
  TrimMarks marks_{kL, kW, kCutWidth};
};

TEST_F(MarksTest, TypedStartAndEndSetMarksItemAndButtons) {
  EXPECT_EQ(N(marks_.StartText()), "00:00:00");
  EXPECT_EQ(N(marks_.EndText()), "00:00:30");
  marks_.ApplyTrimStartText(u"00:00:10", u"00:00:20");
  EXPECT_NEAR(marks_.MarkStart(), 168.67, 0.01);
  EXPECT_NEAR(marks_.MarkWidth(), 168.67, 0.01);
  EXPECT_DOUBLE_EQ(S(), 10);
  EXPECT_DOUBLE_EQ(T(), 10);
  EXPECT_EQ(marks_.CutLeftLeft(), static_cast<int>(kL + 168.666 - kCutWidth));
  EXPECT_EQ(marks_.CutRightLeft(), static_cast<int>(kL + 2 * 168.666));
  EXPECT_EQ(marks_.RangeStart(), 168);
  EXPECT_EQ(marks_.RangeLength(), 168);
}

TEST_F(MarksTest, TypedTextsAreCheckedAgainstEachOtherAndTheDuration) {
  struct Case {
    const char* name;
    bool endEdit;
    const char* start;
    const char* end;
    const char* shownStart;
    const char* shownEnd;
    double s;
    double t;
  };
  const Case cases[] = {
      {"end past the duration", true, "00:00:05", "00:05:00", "00:00:05", "00:00:30", 0, 25},
      {"end before the start (start edit)", false, "00:00:20", "00:00:10", "00:00:00", "00:00:30", 0, 30},
      {"end before the start (end edit)", true, "00:00:20", "00:00:10", "00:00:00", "00:00:30", 0, 30},
      {"missing fields count as 0", false, "0:0", "0:0:9", "00:00:00", "00:00:09", 0, 9},
      {"an empty start is 0", false, "", "00:00:12", "00:00:00", "00:00:12", 0, 12},
      // A length of 0 would convert to the end of the file.
      {"an empty range (start edit)", false, "00:00:20", "00:00:20", "00:00:00", "00:00:30", 0, 30},
      {"an empty range (end edit)", true, "00:00:20", "00:00:20", "00:00:00", "00:00:30", 0, 30},
  };
  for (const Case& c : cases) {
    item_ = ItemOf(30);
    marks_.LoadFromItem();
    if (c.endEdit)
      marks_.ApplyTrimEndText(U(c.start), U(c.end));
    else
      marks_.ApplyTrimStartText(U(c.start), U(c.end));
    EXPECT_EQ(N(marks_.StartText()), c.shownStart) << c.name;
    EXPECT_EQ(N(marks_.EndText()), c.shownEnd) << c.name;
    EXPECT_DOUBLE_EQ(T(), c.t) << c.name;
  }
}

// Typed whole seconds come back as the same seconds, whatever the item's length: the fields
// must agree with the marks, since the next typed end is measured from the start field.
TEST(Marks, TypedSecondsReadBackAsTyped) {
  for (double duration : {6.127667, 7.3, 29.97, 183.4}) {
    MuiItemInfo item = ItemOf(duration);
    TrimMarks marks{kL, kW, kCutWidth};
    marks.currentItem = [&item] { return &item; };
    marks.LoadFromItem();
    for (int start = 0; start + 1 < duration; ++start) {
      const std::u16string text = SecondsToText(start), end = SecondsToText(start + 1);
      marks.ApplyTrimStartText(text, end);
      marks.ShowMarkTimes();
      ASSERT_EQ(N(marks.StartText()), N(text)) << "duration " << duration;
      ASSERT_EQ(N(marks.EndText()), N(end)) << "duration " << duration;
    }
  }
}

TEST_F(MarksTest, DraggingStopsAtTheOtherButtonAndAtTheSliderEnds) {
  // The left button dragged far right stops one pixel short of the right button.
  marks_.MouseDown(5);
  marks_.MoveCutLeft(5 + 2000);
  EXPECT_DOUBLE_EQ(marks_.MarkStart(), kW - 1);
  EXPECT_DOUBLE_EQ(marks_.MarkStart() + marks_.MarkWidth(), kW);  // the end stays
  marks_.MouseUp();
  EXPECT_FALSE(marks_.Dragging());
  // Back to the far left, past the slider's start.
  marks_.MouseDown(5);
  marks_.MoveCutLeft(5 - 5000);
  EXPECT_DOUBLE_EQ(marks_.MarkStart(), 0);
  marks_.MouseUp();
  // The right button past the slider's end stops there; the end shows the whole seconds.
  marks_.MouseDown(3);
  marks_.MoveCutRight(3 + 4000);
  EXPECT_DOUBLE_EQ(marks_.MarkStart() + marks_.MarkWidth(), kW);
  EXPECT_EQ(N(marks_.EndText()), "00:00:30");
  // And far left: it stays one pixel right of the left button's right edge.
  marks_.MoveCutRight(3 - 4000);
  EXPECT_EQ(marks_.CutRightLeft(), marks_.CutLeftLeft() + kCutWidth + 1);
  marks_.MouseUp();
  // Moves without a press do nothing.
  const double width = marks_.MarkWidth();
  marks_.MoveCutRight(300);
  EXPECT_DOUBLE_EQ(marks_.MarkWidth(), width);
}

TEST_F(MarksTest, DragsKeepFractionsAndTheEndEditKeepsTheDraggedStart) {
  marks_.MouseDown(0);
  marks_.MoveCutLeft(100);  // 100 px of 506 over 30 s
  marks_.MouseUp();
  EXPECT_NEAR(S(), 100 * 30.0 / kW, 1e-9);
  EXPECT_EQ(N(marks_.StartText()), "00:00:05");  // 5.93 s cut to whole seconds
  marks_.ApplyTrimEndText(marks_.StartText(), u"00:00:20");
  EXPECT_DOUBLE_EQ(marks_.MarkStart(), 100);  // fractional start kept
  EXPECT_NEAR(marks_.MarkWidth(), 15 * kW / 30.0, 1e-9);
}

TEST(Marks, WithoutAnItemNothingChangesAndResetCoversTheSlider) {
  TrimMarks marks(kL, kW, kCutWidth);
  marks.currentItem = [] { return static_cast<MuiItemInfo*>(nullptr); };
  marks.ApplyTrimStartText(u"00:00:01", u"00:00:02");
  marks.PlaceMarkButtons();
  EXPECT_EQ(marks.CutLeftLeft(), kL - kCutWidth);
  EXPECT_TRUE(marks.StartText().empty());
  marks.Reset();
  EXPECT_DOUBLE_EQ(marks.MarkStart(), 0);
  EXPECT_DOUBLE_EQ(marks.MarkWidth(), kW);
  // A zero duration never divides.
  MuiItemInfo empty = ItemOf(0);
  marks.currentItem = [&] { return &empty; };
  marks.LoadFromItem();
  marks.ShowMarkTimes();
  EXPECT_DOUBLE_EQ(marks.MarkWidth(), kW);
}

// Whole pixels and whole seconds: each case starts from a 30-second item whose marks cover the
// slider, does one thing, and reads the marks, the texts and the item's range.
TEST(WholeMarks, EveryPixelIsCutAndTheItemKeepsWholeSeconds) {
  enum class Step { kLoad, kTypeStart, kTypeEnd, kDragLeft, kDragRight };
  struct Case {
    const char* name;
    double start;  // the item's range before the step
    double length;
    Step step;
    const char* startText;
    const char* endText;
    int dragBy;  // pixels, for the drags
    int markStart;
    int markWidth;
    const char* shownStart;
    const char* shownEnd;
    double s;  // the item's range afterwards
    double t;
  };
  const Case cases[] = {
      {"a loaded range is cut to whole pixels", 10, 10, Step::kLoad, "", "", 0, 175, 175, "00:00:09",
       "00:00:19", 10, 10},
      {"typed start and end", 0, 30, Step::kTypeStart, "00:00:10", "00:00:20", 0, 175, 175, "00:00:10",
       "00:00:20", 10, 10},
      {"typed end past the duration is cut", 0, 30, Step::kTypeEnd, "00:00:05", "00:05:00", 0, 0, 438,
       "00:00:05", "00:00:30", 0, 25},
      {"typed end before the start is refused", 0, 30, Step::kTypeEnd, "00:00:20", "00:00:10", 0, 0, 526,
       "00:00:00", "00:00:30", 0, 30},
      {"typed start after the end is refused", 0, 30, Step::kTypeStart, "00:00:20", "00:00:10", 0, 0, 526,
       "00:00:00", "00:00:30", 0, 30},
      {"the end edit keeps the item's start", 10, 20, Step::kTypeEnd, "00:00:05", "00:00:25", 0, 175, 350,
       "00:00:05", "00:00:25", 10, 20},
      {"a left drag leaves the item until the release", 0, 30, Step::kDragLeft, "", "", 100, 100, 426,
       "00:00:05", "00:00:30", 5, 25},
      {"a left drag stops one pixel short of the right button", 0, 30, Step::kDragLeft, "", "", 2000, 525, 1,
       "00:00:29", "00:00:30", 29, 1},
      {"a right drag stops at the slider's end", 0, 20, Step::kDragRight, "", "", 4000, 0, 526, "00:00:00",
       "00:00:30", 0, 30},
      {"a right drag stops one pixel right of the left button", 10, 10, Step::kDragRight, "", "", -4000, 175,
       1, "00:00:09", "00:00:10", 9, 1},
      {"typed start equal to the end is refused", 0, 30, Step::kTypeStart, "00:00:20", "00:00:20", 0, 0, 526,
       "00:00:00", "00:00:30", 0, 30},
      {"typed end equal to the start is refused", 0, 30, Step::kTypeEnd, "00:00:00", "00:00:00", 0, 0, 526,
       "00:00:00", "00:00:30", 0, 30},
      // The last pixel before the right button reads the same whole second as the end.
      {"a drag to an empty range puts the marks back", 10, 10, Step::kDragLeft, "", "", 2000, 175, 175,
       "00:00:09", "00:00:19", 10, 10},
  };
  for (const Case& c : cases) {
    MuiItemInfo item = ItemOf(30);
    item.taskView.input.rangeStart = c.start;
    item.taskView.input.rangeLength = c.length;
    TrimMarks marks(kDialogL, kDialogW, kDialogCutWidth, TrimPrecision::kWhole);
    marks.currentItem = [&] { return &item; };
    marks.LoadFromItem();
    marks.PlaceMarkButtons();
    marks.ShowMarkTimes();
    switch (c.step) {
      case Step::kLoad:
        break;
      case Step::kTypeStart:
        marks.ApplyTrimStartText(U(c.startText), U(c.endText));
        break;
      case Step::kTypeEnd:
        marks.ApplyTrimEndText(U(c.startText), U(c.endText));
        break;
      case Step::kDragLeft:
      case Step::kDragRight:
        marks.MouseDown(0);
        if (c.step == Step::kDragLeft)
          marks.MoveCutLeft(c.dragBy);
        else
          marks.MoveCutRight(c.dragBy);
        EXPECT_DOUBLE_EQ(item.taskView.input.rangeStart, c.start) << c.name << ": moved during the drag";
        EXPECT_DOUBLE_EQ(item.taskView.input.rangeLength, c.length) << c.name << ": moved during the drag";
        marks.MouseUp();
        marks.StoreTextsToItem(marks.StartText(), marks.EndText());
        break;
    }
    EXPECT_DOUBLE_EQ(marks.MarkStart(), c.markStart) << c.name;
    EXPECT_DOUBLE_EQ(marks.MarkWidth(), c.markWidth) << c.name;
    EXPECT_EQ(marks.CutLeftLeft(), kDialogL + c.markStart - kDialogCutWidth) << c.name;
    EXPECT_EQ(marks.CutRightLeft(), kDialogL + c.markStart + c.markWidth) << c.name;
    EXPECT_EQ(N(marks.StartText()), c.shownStart) << c.name;
    EXPECT_EQ(N(marks.EndText()), c.shownEnd) << c.name;
    EXPECT_DOUBLE_EQ(item.taskView.input.rangeStart, c.s) << c.name;
    EXPECT_DOUBLE_EQ(item.taskView.input.rangeLength, c.t) << c.name;
  }
}

// The dialog places its buttons also while no item is current; the ringtone maker does not.
TEST(WholeMarks, ButtonsArePlacedWithoutAnItem) {
  struct Case {
    const char* name;
    TrimPrecision precision;
    int cutLeftLeft;
    int cutRightLeft;
  };
  const Case cases[] = {
      {"whole", TrimPrecision::kWhole, kDialogL + 100 - kDialogCutWidth, kDialogL + 300},
      {"fractional", TrimPrecision::kFractional, kDialogL - kDialogCutWidth, kDialogL + kDialogW},
  };
  for (const Case& c : cases) {
    TrimMarks marks(kDialogL, kDialogW, kDialogCutWidth, c.precision);
    marks.currentItem = [] { return static_cast<MuiItemInfo*>(nullptr); };
    marks.SetMarks(100, 200);
    marks.PlaceMarkButtons();
    EXPECT_EQ(marks.CutLeftLeft(), c.cutLeftLeft) << c.name;
    EXPECT_EQ(marks.CutRightLeft(), c.cutRightLeft) << c.name;
  }
}

}  // namespace
