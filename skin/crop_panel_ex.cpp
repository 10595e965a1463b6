/*
 * Gives FramePanel a crop rectangle and a dimming rule, and connects the panel's paint and mouse
 * callbacks to the base class's handlers. During a drag the base calls SetBox and then DragDone,
 * which raises OnDragCrop.
 */
#include "skin/crop_panel_ex.h"

TCropPanelEx::TCropPanelEx(QWidget* parent) : FramePanel(parent) {
  OnPaint = [this](FramePanel* sender) { BoxPaint(sender); };
  OnMouseDown = [this](FramePanel* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    MyMouseDown(s, b, sh, x, y);
  };
  OnMouseMove = [this](FramePanel* s, ui::TShiftState sh, int x, int y) { MyMouseMove(s, sh, x, y); };
  OnMouseUp = [this](FramePanel* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    MyMouseUp(s, b, sh, x, y);
  };
}

TCropPanelEx::~TCropPanelEx() { FreeBkBmp(); }

void TCropPanelEx::fSetTransparent(int value) {
  // The first remainder may be negative, so 101 is added before the second: −1 gives 100.
  transparent_ = ((value % 101) + 101) % 101;
  update();
}

void TCropPanelEx::fSetCropLeft(int v) {
  std::lock_guard<std::mutex> guard(lock_);
  cropLeft_ = v;
}
void TCropPanelEx::fSetCropTop(int v) {
  std::lock_guard<std::mutex> guard(lock_);
  cropTop_ = v;
}
void TCropPanelEx::fSetCropWidth(int v) {
  std::lock_guard<std::mutex> guard(lock_);
  cropWidth_ = v;
}
void TCropPanelEx::fSetCropHeight(int v) {
  std::lock_guard<std::mutex> guard(lock_);
  cropHeight_ = v;
}

// Each setter takes lock_ itself, so the caller must not hold it: a std::mutex cannot be locked
// twice by one thread.
void TCropPanelEx::SetBox(const QRect& box) {
  fSetCropLeft(box.x());
  fSetCropTop(box.y());
  fSetCropWidth(box.width());
  fSetCropHeight(box.height());
}

void TCropPanelEx::DragDone() {
  if (OnDragCrop) OnDragCrop(this);
}

std::uint8_t TCropPanelEx::Blend(std::uint8_t panel, std::uint8_t source, bool inside) const {
  if (inside) return source;
  const std::int32_t b = panel, s = source;
  // At 75, panel 200 and source 100 give 200 − 75 = 125.
  return static_cast<std::uint8_t>(b + (s - b) * transparent_ / 100);
}
