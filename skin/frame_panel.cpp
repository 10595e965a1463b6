/*
 * Shows a still frame with a box over it that the mouse can move and resize. UpdateBkBmp stores
 * the picture under lock_ and queues a repaint; paintEvent mixes picture and panel colour through
 * Blend, draws the bevels and raises OnPaint. Mouse events go out through callbacks, and once
 * these are connected to the MyMouse handlers, a press picks a zone and each move passes through
 * DragRect to SetBox. Derived classes supply the box and the blending.
 */
#include "skin/frame_panel.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/thread_handoff.h"
#include "ui/shift_state.h"

namespace {

// The right and bottom edges are excluded, so neighbouring zones never share a pixel.
bool In(int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; }

// Clamps a delta into [lo, hi]. Where the bounds cross (a rectangle already smaller than the
// minimum, or larger than the panel) the side stays where it is, unless it lies outside the
// panel, in which case it is pulled back to the edge: the rectangle never leaves the panel.
int ClampLowSide(int d, int lo, int hi) {
  if (lo <= hi) return std::min(std::max(d, lo), hi);
  // With x at 5, width 20 and minimum 30 the bounds are −5 and −10, and the result 0 leaves the
  // side alone. With x at −4 the result is 4, which brings it to the edge.
  return std::max(0, lo);
}
int ClampHighSide(int d, int lo, int hi) {
  if (lo <= hi) return std::min(std::max(d, lo), hi);
  // A right gap of −6 means the box sticks out by 6, and the result −6 pulls the side back by that
  // much.
  return std::min(0, hi);
}

}  // namespace

FramePanel::FramePanel(QWidget* parent) : QWidget(parent) {
  // Qt does not clear an opaque widget before painting, so paintEvent must cover the whole area.
  // Mouse tracking delivers moves with no button down, which the hover cursor needs.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

// Zones run clockwise from the top left corner as 1 to 8; 9 is the interior and 0 is outside the
// box.
int FramePanel::ZoneAt(const QRect& box, int grip, int x, int y) {
  const int L = box.x(), T = box.y(), W = box.width(), H = box.height();
  const int R = L + W, B = T + H;
  if (!In(x, y, L, T, R, B)) return 0;
  // Grips shrink on a small box so that a middle part remains: width 12 with grip 6 gives 4, 4 and
  // 4. Below 3 pixels on either side there are no grips and the box can only be moved.
  const int gx = std::min(grip, W / 3), gy = std::min(grip, H / 3);
  if (gx <= 0 || gy <= 0) return 9;
  if (In(x, y, L, T, L + gx, T + gy)) return 1;
  if (In(x, y, L + gx, T, R - gx, T + gy)) return 2;
  if (In(x, y, R - gx, T, R, T + gy)) return 3;
  if (In(x, y, R - gx, T + gy, R, B - gy)) return 4;
  if (In(x, y, R - gx, B - gy, R, B)) return 5;
  if (In(x, y, L + gx, B - gy, R - gx, B)) return 6;
  if (In(x, y, L, B - gy, L + gx, B)) return 7;
  if (In(x, y, L, T + gy, L + gx, B - gy)) return 8;
  return 9;
}

ui::TCursor FramePanel::ZoneCursor(int zone) {
  switch (zone) {
    case 1:
    case 5:
      return ui::crSizeNWSE;
    case 2:
    case 6:
      return ui::crSizeNS;
    case 3:
    case 7:
      return ui::crSizeNESW;
    case 4:
    case 8:
      return ui::crSizeWE;
    case 9:
      return ui::crSizeAll;
    default:
      return ui::crDefault;
  }
}

// Works on the four gaps between box and panel, so moving one side leaves the opposite one in
// place. In a panel 100 wide, take a box at 10 with width 50 and grip 5: dragging zone 8 by 60 is
// clamped to 35, so the left side goes to 45, the right gap stays 40 and the width ends at the
// minimum of 15.
QRect FramePanel::DragRect(int zone, const QRect& box, QSize panel, int dx, int dy, int grip) {
  const int m = 3 * grip;
  int L = box.x(), T = box.y();
  const int W = box.width(), H = box.height();
  int rightGap = panel.width() - (L + W);
  int bottomGap = panel.height() - (T + H);
  const bool left = zone == 1 || zone == 8 || zone == 7;
  const bool right = zone == 3 || zone == 4 || zone == 5;
  const bool top = zone == 1 || zone == 2 || zone == 3;
  const bool bottom = zone == 7 || zone == 6 || zone == 5;
  if (left) L += ClampLowSide(dx, -L, W - m);
  if (right) rightGap -= ClampHighSide(dx, m - W, rightGap);
  if (top) T += ClampLowSide(dy, -T, H - m);
  if (bottom) bottomGap -= ClampHighSide(dy, m - H, bottomGap);
  if (zone == 9) {
    // The bounds cross only when the box is wider than the panel, and then it does not move along
    // this axis.
    int mx = -L <= rightGap ? std::min(std::max(dx, -L), rightGap) : 0;
    int my = -T <= bottomGap ? std::min(std::max(dy, -T), bottomGap) : 0;
    L += mx;
    rightGap -= mx;
    T += my;
    bottomGap -= my;
  }
  return QRect(L, T, panel.width() - L - rightGap, panel.height() - T - bottomGap);
}

void FramePanel::UpdateBkBmp(const QByteArray& stream) {
  {
    // Keeps ComposeFrame from reading rows while the picture is being replaced. The block ends
    // before the repaint is queued, so the lock is not held during that call.
    std::lock_guard<std::mutex> guard(lock_);
    if (!background_) background_ = std::make_unique<ui::TBitmap>();
    background_->LoadFromMemory(stream);
  }
  // A queued call is the thread-safe repaint request; it is dropped if the panel is gone.
  QMetaObject::invokeMethod(this, platform::HandOff([this] { update(); }), Qt::QueuedConnection);
}

void FramePanel::FreeBkBmp() {
  std::lock_guard<std::mutex> guard(lock_);
  background_.reset();
}

void FramePanel::SetColor(ui::TColor color) {
  color_ = color;
  update();
}

ui::TBitmap FramePanel::ComposeFrame() const {
  std::lock_guard<std::mutex> guard(lock_);
  // The loop reads the picture with the panel's own dimensions, so both sizes must match exactly.
  // Otherwise the empty result makes paintEvent fill the panel with its colour.
  if (!background_ || background_->Width() != width() || background_->Height() != height()) return {};
  ui::TBitmap out(width(), height());
  // Blend takes its panel byte from the output row, so the colour has to be there first.
  out.FillRect(QRect(0, 0, width(), height()), color_);
  // Box runs while lock_ is held, so an override must not take that lock.
  const QRect box = Box();
  const int bytes = width() * 3;
  for (int y = 0; y < height(); ++y) {
    // Rows are kept top-down, so the frame shows upright.
    const std::uint8_t* src = background_->ScanLine(y);
    std::uint8_t* dst = out.ScanLine(y);
    const bool rowInside = y >= box.y() && y < box.y() + box.height();
    for (int i = 0; i < bytes; ++i) {
      // Three bytes make a pixel: byte 7 belongs to pixel 2.
      const int x = i / 3;
      const bool inside = rowInside && x >= box.x() && x < box.x() + box.width();
      dst[i] = Blend(dst[i], src[i], inside);
    }
  }
  return out;
}

// Shrinks the caller's rectangle by one pixel on each side per ring, so the inner bevel lands
// inside the outer one.
void FramePanel::DrawBevel(QPainter& p, QRect& rect, TBevelCut cut) {
  if (cut == bvNone) return;
  QColor shadow = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
  QColor topLeft = cut == bvLowered ? shadow : light;
  QColor bottomRight = cut == bvLowered ? light : shadow;
  for (int i = 0; i < BevelWidth; ++i) {
    p.setPen(topLeft);
    p.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    p.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
    p.setPen(bottomRight);
    p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    p.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    rect.adjust(1, 1, -1, -1);
  }
}

void FramePanel::paintEvent(QPaintEvent*) {
  // Stops a paint that is raised again from within OnPaint.
  if (painting_) return;
  painting_ = true;
  QPainter p(this);
  ui::TBitmap frame = ComposeFrame();
  if (!frame.Empty())
    p.drawImage(0, 0, frame.View());
  else
    p.fillRect(rect(), ui::ToQColor(color_));
  QRect r = rect();
  DrawBevel(p, r, BevelOuter);
  DrawBevel(p, r, BevelInner);
  p.setPen(QColor(0, 0, 0));
  // DrawLine works only while this is set; outside OnPaint it draws nothing.
  painter_ = &p;
  if (OnPaint && ShouldRaisePaint()) OnPaint(this);
  painter_ = nullptr;
  painting_ = false;
}

void FramePanel::DrawLine(int x1, int y1, int x2, int y2) {
  if (painter_) painter_->drawLine(x1, y1, x2, y2);
}

void FramePanel::DrawBox(int x, int y, int w, int h) {
  DrawLine(x, y, x + w, y);
  DrawLine(x + w, y, x + w, y + h);
  DrawLine(x + w, y + h, x, y + h);
  DrawLine(x, y + h, x, y);
}

void FramePanel::BoxPaint(FramePanel*) {
  const QRect box = Box();
  const int L = box.x(), T = box.y();
  // One less than the size, so that the far lines fall on the box's last pixels. Width 101 gives w
  // = 100 and hw = 50: the top edge runs from 3 to 47 and from 53 to 97, leaving room for the
  // handles centred on 0, 50 and 100.
  const int w = box.width() - 1, h = box.height() - 1;
  const int hw = w / 2, hh = h / 2;
  DrawLine(L + 3, T, L + hw - 3, T);
  DrawLine(L + hw + 3, T, L + w - 3, T);
  DrawLine(L + w, T + 3, L + w, T + hh - 3);
  DrawLine(L + w, T + hh + 3, L + w, T + h - 3);
  DrawLine(L + 3, T + h, L + hw - 3, T + h);
  DrawLine(L + hw + 3, T + h, L + w - 3, T + h);
  DrawLine(L, T + 3, L, T + hh - 3);
  DrawLine(L, T + hh + 3, L, T + h - 3);
  const int corners[8][2] = {{0, 0}, {hw, 0}, {w, 0}, {w, hh}, {w, h}, {hw, h}, {0, h}, {0, hh}};
  for (auto& c : corners) DrawBox(L - 3 + c[0], T - 3 + c[1], 6, 6);
}

void FramePanel::UpdateDragState(int x, int y) {
  hitZone_ = ZoneAt(Box(), kGripSize, x, y);
  ui::ScreenCursor::Set(ZoneCursor(hitZone_));
}

// Each step is measured from the previous event, not from the press. The new box is stored before
// DragDone, so a listener there reads the current values.
void FramePanel::UpdateDrag(int x, int y) {
  const int dx = x - lastX_, dy = y - lastY_;
  lastX_ = x;
  lastY_ = y;
  SetBox(DragRect(hitZone_, Box(), size(), dx, dy, kGripSize));
  update();
  DragDone();
}

void FramePanel::MyMouseDown(FramePanel*, ui::TMouseButton, ui::TShiftState shift, int x, int y) {
  if (!(shift & ui::ssLeft)) return;
  UpdateDragState(x, y);
  lastX_ = x;
  lastY_ = y;
  dragging_ = true;
}

// A move without the left button ends the drag, even if no release arrived. The zone is looked up
// again only when not dragging, so a drag keeps its grip when the pointer runs off it.
void FramePanel::MyMouseMove(FramePanel*, ui::TShiftState shift, int x, int y) {
  if (dragging_ && (shift & ui::ssLeft)) {
    UpdateDrag(x, y);
  } else {
    dragging_ = false;
    UpdateDragState(x, y);
  }
}

void FramePanel::MyMouseUp(FramePanel*, ui::TMouseButton, ui::TShiftState, int, int) { dragging_ = false; }

// In a press event Qt's buttons() already includes the button going down, which lets MyMouseDown
// test for the left button in the shift state.
void FramePanel::mousePressEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  if (OnMouseDown)
    OnMouseDown(this, ui::MouseButtonOf(e->button()), ui::ShiftStateOf(e->modifiers(), e->buttons()), p.x(),
                p.y());
}

void FramePanel::mouseMoveEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  if (OnMouseMove) OnMouseMove(this, ui::ShiftStateOf(e->modifiers(), e->buttons()), p.x(), p.y());
}

void FramePanel::mouseReleaseEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  if (OnMouseUp)
    OnMouseUp(this, ui::MouseButtonOf(e->button()), ui::ShiftStateOf(e->modifiers(), e->buttons()), p.x(),
              p.y());
}
