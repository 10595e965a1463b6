#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct MuiItemInfo;

// How a window keeps the marks. The ringtone maker keeps them in fractions of a pixel and
// writes the item's range from them as they move; the transfer application's ringtone dialog
// cuts every pixel value to whole pixels, keeps the item's range in whole seconds and writes it
// from the time texts only when a drag ends, and places its buttons also without an item.
enum class TrimPrecision { kFractional, kWhole };

// The trim range of the current list item as a ringtone window shows it: two marks over the
// position slider (pixels from its left end), the two cut buttons beside them and the two time
// fields. The item keeps the range in seconds (trim start and length); the marks map to it
// with seconds = pixels * duration / slider width. Every double-to-int conversion cuts the
// fraction off. The window copies the results (button lefts, range, texts) to its widgets.
class TrimMarks {
 public:
  // sliderLeft and sliderWidth: the slider's left edge in window coordinates and its width.
  TrimMarks(int sliderLeft, int sliderWidth, int cutLeftWidth,
            TrimPrecision precision = TrimPrecision::kFractional);

  // Where the operations take the current item from; each operation asks anew.
  std::function<MuiItemInfo*()> currentItem;

  int SliderLeft() const { return sliderLeft_; }
  int SliderWidth() const { return sliderWidth_; }
  double MarkStart() const { return markStart_; }
  double MarkWidth() const { return markWidth_; }
  void SetMarks(double start, double width) {
    markStart_ = start;
    markWidth_ = width;
  }
  int CutLeftLeft() const { return cutLeftLeft_; }
  int CutRightLeft() const { return cutRightLeft_; }
  // The slider's highlighted part: start and length in whole pixels.
  int RangeStart() const;
  int RangeLength() const;
  const std::u16string& StartText() const { return startText_; }
  const std::u16string& EndText() const { return endText_; }
  // Counts every change of the texts, so the window rewrites its edits only when they changed.
  int TextVersion() const { return textVersion_; }
  bool Dragging() const { return dragging_; }

  // S = D * markStart / W, T = D * markWidth / W.
  void StoreMarksToItem();
  // S and T from the two time texts, in whole seconds: S = start, T = end - start. An end not
  // after the start is refused: the marks and texts go back to the item's range.
  void StoreTextsToItem(const std::u16string& startText, const std::u16string& endText);
  // Both texts from the marks, in whole seconds.
  void ShowMarkTimes();
  // The buttons beside the marks: the left one ends at the start, the right one begins at the end.
  void PlaceMarkButtons();
  // The marks of the current item's range (the item became current).
  void LoadFromItem();
  // After clearing the list: marks 0 and W, texts empty.
  void Reset();
  void ClearTexts();

  // Cut-button mouse events; x is in the button's own coordinates. With fractional marks the
  // release writes the item's range from the marks; with whole ones the window writes it from
  // its edits (StoreTextsToItem).
  void MouseDown(int x);
  void MouseUp();
  void MoveCutLeft(int x);
  void MoveCutRight(int x);

  // A confirmed start or end edit (Enter or leaving it), with the texts both edits hold. An
  // end that is not after the start is refused: both texts show the marks again.
  void ApplyTrimStartText(const std::u16string& startText, const std::u16string& endText);
  void ApplyTrimEndText(const std::u16string& startText, const std::u16string& endText);

 private:
  // The current item when it has a usable duration.
  MuiItemInfo* Item() const;
  // A pixel value as the marks keep it.
  double Pixels(double value) const;
  void SetTexts(const std::u16string& start, const std::u16string& end);
  void AfterDrag();

  int sliderLeft_;
  int sliderWidth_;
  int cutLeftWidth_;
  TrimPrecision precision_;
  double markStart_ = 0;
  double markWidth_ = 0;
  int cutLeftLeft_;
  int cutRightLeft_;
  int dragOriginX_ = 0;
  bool dragging_ = false;
  std::u16string startText_;
  std::u16string endText_;
  int textVersion_ = 0;
};

// Cuts the fraction off; NaN gives 0 and values beyond the int range are held at its ends.
std::int32_t TruncToInt(double value);
