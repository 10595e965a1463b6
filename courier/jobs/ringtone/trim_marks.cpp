/*
 * Keeps a trim range in step between three forms: pixel marks over the slider, seconds in the item
 * and the two time texts. A drag moves the marks first and derives texts and button positions from
 * them; typed times set the marks and then the item. Button positions are also input to the next
 * drag step, so they must be placed again after the marks change. Fractional precision writes the
 * item from the marks, whole precision from seconds. Conversions need an item with a positive
 * duration and are skipped without one.
 */
#include "courier/jobs/ringtone/trim_marks.h"

#include <cmath>
#include <limits>

#include "courier/jobs/helpers/time_text.h"
#include "courier/jobs/medialist/mui_item_info.h"

// A cast of NaN or of a value outside the int range is undefined in C++, so those cases are
// answered before it. The cut goes towards zero: 2.9 gives 2 and -2.9 gives -2.
std::int32_t TruncToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

namespace {

double Duration(const MuiItemInfo* item) { return item->taskView.input.probe.duration; }

// The time fields read "h:m:s" as whole unsigned seconds.
std::uint32_t TextSeconds(const std::u16string& text) {
  return static_cast<std::uint32_t>(TextToSeconds(text));
}

// Whole seconds, cut down; a mark set from typed seconds comes back through pixels a hair below
// them, which must still read as the seconds typed.
std::u16string SecondsText(double seconds) {
  constexpr double kRoundTrip = 1e-6;
  // A mark that comes back as 6.9999999 reads 7, while 6.99 still reads 6.
  const int whole = TruncToInt(seconds + kRoundTrip);
  return SecondsToText(whole < 0 ? 0 : whole);
}

}  // namespace

TrimMarks::TrimMarks(int sliderLeft, int sliderWidth, int cutLeftWidth, TrimPrecision precision)
    : sliderLeft_(sliderLeft),
      sliderWidth_(sliderWidth),
      cutLeftWidth_(cutLeftWidth),
      precision_(precision),
      cutLeftLeft_(sliderLeft - cutLeftWidth),
      cutRightLeft_(sliderLeft + sliderWidth) {}

MuiItemInfo* TrimMarks::Item() const {
  MuiItemInfo* item = currentItem ? currentItem() : nullptr;
  // The list holds only media of at least one second; a zero duration would divide by zero.
  return item && Duration(item) > 0 ? item : nullptr;
}

double TrimMarks::Pixels(double value) const {
  return precision_ == TrimPrecision::kWhole ? TruncToInt(value) : value;
}

int TrimMarks::RangeStart() const { return TruncToInt(markStart_); }
int TrimMarks::RangeLength() const { return TruncToInt(markWidth_); }

void TrimMarks::SetTexts(const std::u16string& start, const std::u16string& end) {
  startText_ = start;
  endText_ = end;
  ++textVersion_;
}

void TrimMarks::StoreMarksToItem() {
  MuiItemInfo* item = Item();
  if (!item) return;
  const double duration = Duration(item);
  // On a 480-pixel slider over 240 seconds, a mark at 100 stores 50 seconds.
  item->taskView.input.rangeStart = duration * markStart_ / sliderWidth_;
  item->taskView.input.rangeLength = duration * markWidth_ / sliderWidth_;
}

void TrimMarks::StoreTextsToItem(const std::u16string& startText, const std::u16string& endText) {
  MuiItemInfo* item = Item();
  if (!item) return;
  const std::int32_t start = TextToSeconds(startText);
  const std::int32_t end = TextToSeconds(endText);
  if (static_cast<std::uint32_t>(end) <= static_cast<std::uint32_t>(start)) {
    // An empty range would convert to the end of the file: the marks go back to the item's.
    LoadFromItem();
    // Buttons and texts are both derived from the marks, so these calls follow the reload. The
    // item has not been written and keeps its last accepted range.
    PlaceMarkButtons();
    ShowMarkTimes();
    return;
  }
  item->taskView.input.rangeStart = start;
  item->taskView.input.rangeLength = static_cast<double>(end) - start;
}

void TrimMarks::ShowMarkTimes() {
  MuiItemInfo* item = Item();
  if (!item) return;
  const double duration = Duration(item);
  // The end is cut once, from the sum. A start of 10.6 and a length of 5.6 seconds give 16;
  // cutting each part first would give 15.
  SetTexts(SecondsText(markStart_ * duration / sliderWidth_),
           SecondsText((markStart_ + markWidth_) * duration / sliderWidth_));
}

void TrimMarks::PlaceMarkButtons() {
  if (precision_ == TrimPrecision::kFractional && !Item()) return;
  // With the slider at 20, a button 8 wide and marks 100 and 50, the left button goes to 112, so
  // that its right edge is at 120, and the right one to 170.
  cutLeftLeft_ = TruncToInt(sliderLeft_ + markStart_ - cutLeftWidth_);
  cutRightLeft_ = TruncToInt(sliderLeft_ + markStart_ + markWidth_);
}

void TrimMarks::LoadFromItem() {
  MuiItemInfo* item = Item();
  if (!item) return;
  const double duration = Duration(item);
  // Whole precision loses a little here: 10 of 240 seconds on 500 pixels is 20.83 and is kept as
  // 20. The item is only read, so its range stays exact.
  markStart_ = Pixels(sliderWidth_ * item->taskView.input.rangeStart / duration);
  markWidth_ = Pixels(sliderWidth_ * item->taskView.input.rangeLength / duration);
}

void TrimMarks::Reset() {
  markStart_ = 0;
  markWidth_ = sliderWidth_;
  ClearTexts();
}

void TrimMarks::ClearTexts() { SetTexts(u"", u""); }

void TrimMarks::MouseDown(int x) {
  dragOriginX_ = x;
  dragging_ = true;
}

void TrimMarks::MouseUp() {
  dragging_ = false;
  if (precision_ == TrimPrecision::kFractional) StoreMarksToItem();
}

void TrimMarks::AfterDrag() {
  ShowMarkTimes();
  // The next mouse move reckons from these positions, because its x is relative to the button that
  // has just moved.
  PlaceMarkButtons();
  if (precision_ == TrimPrecision::kFractional) StoreMarksToItem();
}

void TrimMarks::MoveCutLeft(int x) {
  if (!dragging_) return;
  // With the button at 112, 8 wide, and grabbed at 3, a move to x 13 gives 130: the edge follows
  // the mouse by 10 pixels.
  int p = x + cutLeftLeft_ + cutLeftWidth_ - dragOriginX_;
  if (p < sliderLeft_) p = sliderLeft_;
  // One pixel stays between the marks, so a drag cannot make the range empty.
  if (p > cutRightLeft_ - 1) p = cutRightLeft_ - 1;
  const double start = p - sliderLeft_;
  // This needs the old start, so it runs before the assignment below. Moving the start from 100 to
  // 110 turns a width of 50 into 40, and the end stays at 150.
  markWidth_ -= start - markStart_;  // the end stays where it was
  markStart_ = start;
  AfterDrag();
}

void TrimMarks::MoveCutRight(int x) {
  if (!dragging_) return;
  int p = x + cutRightLeft_ - dragOriginX_;
  if (p < cutLeftLeft_ + cutLeftWidth_ + 1) p = cutLeftLeft_ + cutLeftWidth_ + 1;
  if (p > sliderLeft_ + sliderWidth_) p = sliderLeft_ + sliderWidth_;
  // A fractional start is kept and the width takes up the difference: start 100.4 with the edge
  // 150 pixels along gives 49.6.
  markWidth_ = p - sliderLeft_ - markStart_;
  AfterDrag();
}

void TrimMarks::ApplyTrimStartText(const std::u16string& startText, const std::u16string& endText) {
  MuiItemInfo* item = Item();
  if (!item) return;
  const double duration = Duration(item);
  const std::uint32_t a = TextSeconds(startText);
  const std::uint32_t b = TextSeconds(endText);
  if (b <= a) {
    // An end before the start is refused, and so is an empty range: the converter and the
    // preview read a length of 0 as "to the end of the file".
    ShowMarkTimes();
    return;
  }
  markStart_ = Pixels(a * static_cast<double>(sliderWidth_) / duration);
  markWidth_ = Pixels((b - a) * static_cast<double>(sliderWidth_) / duration);
  PlaceMarkButtons();
  if (precision_ == TrimPrecision::kFractional) {
    StoreMarksToItem();
  } else {
    // The typed seconds are stored directly, since the cut marks would turn 10 seconds into 9.6 on
    // a 500-pixel slider over 240 seconds.
    item->taskView.input.rangeStart = a;
    item->taskView.input.rangeLength = b - a;
  }
  SetTexts(SecondsToText(static_cast<std::int32_t>(a)), SecondsToText(static_cast<std::int32_t>(b)));
}

void TrimMarks::ApplyTrimEndText(const std::u16string& startText, const std::u16string& endText) {
  MuiItemInfo* item = Item();
  if (!item) return;
  const double duration = Duration(item);
  const std::uint32_t a = TextSeconds(startText);
  std::uint32_t b = TextSeconds(endText);
  std::u16string end = endText;
  // In a file of 200.7 seconds, a typed end of 300 becomes 200. The check for an empty range comes
  // afterwards, so it also catches a start at or beyond the shortened end.
  if (b > duration) {
    b = static_cast<std::uint32_t>(TruncToInt(duration));
    end = SecondsToText(static_cast<std::int32_t>(b));
    SetTexts(startText, end);
  }
  if (b <= a) {
    ShowMarkTimes();
    return;
  }
  // Only the width changes; the start mark stays as it is. From 10 to 40 seconds, on 500 pixels
  // over 250 seconds, the width is 60.
  markWidth_ = Pixels((b - a) * static_cast<double>(sliderWidth_) / duration);
  PlaceMarkButtons();
  if (precision_ == TrimPrecision::kFractional)
    StoreMarksToItem();
  else
    item->taskView.input.rangeLength = b - a;  // the start stays
  SetTexts(SecondsToText(static_cast<std::int32_t>(a)), SecondsToText(static_cast<std::int32_t>(b)));
}
