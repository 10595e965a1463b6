/*
 * Turns a percentage into the place of a knob and the width of a fill, and mouse input back into a
 * percentage. The knob and the fill are siblings of the track, so their positions are in the
 * parent's coordinates, while the extent and fill ranges count from the track's left edge. Clicks
 * on the track or the fill meet in MyOnMouseDown, knob drags run through the Image3 handlers, and
 * every knob move by mouse or position is clamped by ControlImage3Left. Create the images before
 * setting base line and ranges, which place just what already exists.
 */
#include "skin/skin_process.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "skin/ss_button.h"
#include "ui/mul_div.h"
#include "ui/shift_state.h"

SkinFillImage::SkinFillImage(QWidget* parent) : QWidget(parent) {}

void SkinFillImage::paintEvent(QPaintEvent*) {
  if (picture_.Empty() || width() <= 0) return;
  QPainter p(this);
  // Transparent like the framework's image: the bottom-left pixel's colour is not drawn.
  QImage image = picture_.View().convertToFormat(QImage::Format_ARGB32);
  QRgb key = image.pixel(0, image.height() - 1);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (line[x] == key) line[x] = 0;
  }
  p.drawImage(rect(), image);
}

void SkinFillImage::mousePressEvent(QMouseEvent* e) {
  QPoint pt = e->position().toPoint();
  if (OnMouseDown)
    OnMouseDown(this, ui::MouseButtonOf(e->button()), ui::ShiftStateOf(e->modifiers(), e->buttons()), pt.x(),
                pt.y());
}

TSkinProcess::TSkinProcess(QWidget* parent) : QWidget(parent) {}

// Deleting null does nothing, so a fill or knob never made, or already deleted by the parent,
// needs no test.
TSkinProcess::~TSkinProcess() {
  delete thumb_.data();
  delete fill_.data();
}

bool TSkinProcess::LoadImageA(ui::TBitmap& picture, const QString& path) {
  if (path.isEmpty()) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = file.readAll();
  // Only bitmap files are taken.
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  // Loaded into a local first, so every failing path leaves the caller's picture as it was.
  ui::TBitmap loaded;
  if (!loaded.LoadFromMemory(bytes)) return false;
  picture.Assign(loaded);
  return true;
}

// Scales the track at once and keeps the ratio for SetImage2, SetImage3 and SetBaseLine, which
// apply it when they run. A fill or knob that already exists is not touched here. With 3/2 a width
// of 100 becomes 150. The range setters take their pixels unscaled.
void TSkinProcess::ChangeScale(int m, int d) {
  if (d != 0 && m != d)
    setGeometry(ui::MulDiv(x(), m, d), ui::MulDiv(y(), m, d), ui::MulDiv(width(), m, d),
                ui::MulDiv(height(), m, d));
  scaleNumerator_ = m;
  scaleDenominator_ = d;
}

void TSkinProcess::ChangeControlScale(QWidget* control) const {
  if (!control || scaleNumerator_ == scaleDenominator_) return;
  int top = ui::MulDiv(control->y(), scaleNumerator_, scaleDenominator_);
  int left = ui::MulDiv(control->x(), scaleNumerator_, scaleDenominator_);
  int w = ui::MulDiv(control->width(), scaleNumerator_, scaleDenominator_);
  int h = ui::MulDiv(control->height(), scaleNumerator_, scaleDenominator_);
  control->setGeometry(left, top, w, h);
}

bool TSkinProcess::SetImage2(const QString& path) {
  if (!fill_) fill_ = new SkinFillImage(parentWidget());
  bool ok = LoadImageA(fill_->Picture(), path);
  fill_->resize(fill_->Picture().Width(), fill_->Picture().Height());
  ChangeControlScale(fill_);
  if (parentWidget()) fill_->show();  // without a parent it would become a window of its own
  return ok;
}

bool TSkinProcess::SetImage3(const QString& path) {
  // The fill must exist, because its mouse event is hooked up below.
  if (!fill_) SetImage2(QString());
  if (!thumb_) {
    thumb_ = new TssSkinButton(parentWidget());
    // The knob is dragged, never pressed: Tab passes it by.
    thumb_->setFocusPolicy(Qt::NoFocus);
  }
  ui::TBitmap strip;
  bool ok = LoadImageA(strip, path);
  if (ok) thumb_->SetSkin(strip);
  thumb_->SetMask(true);
  thumb_->OnMouseDown = [this](QWidget* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    Image3OnMouseDown(s, b, sh, x, y);
  };
  thumb_->OnMouseUp = [this](QWidget* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    Image3OnMouseUp(s, b, sh, x, y);
  };
  thumb_->OnMouseMove = [this](QWidget* s, ui::TShiftState sh, int x, int y) {
    Image3OnMouseMove(s, sh, x, y);
  };
  if (scaleNumerator_ != scaleDenominator_) thumb_->ChangeScale(scaleNumerator_, scaleDenominator_);
  savedOnMouseDown_ = OnMouseDown;
  OnMouseDown = [this](QWidget* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    MyOnMouseDown(s, b, sh, x, y);
  };
  fill_->OnMouseDown = [this](QWidget* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    Image2OnMouseDown(s, b, sh, x, y);
  };
  if (parentWidget()) {
    thumb_->show();
    // Keeps the knob above the fill, its sibling on the same parent.
    thumb_->raise();
  }
  return ok;
}

// Centres the fill and the knob vertically on a line y pixels below the track's top, so their
// heights must be final by now.
void TSkinProcess::SetBaseLine(int y) {
  baseLine_ = ui::MulDiv(y, scaleNumerator_, scaleDenominator_);
  if (fill_) fill_->move(fill_->x(), this->y() + baseLine_ - fill_->height() / 2);
  if (thumb_) thumb_->move(thumb_->x(), this->y() + baseLine_ - thumb_->height() / 2);
}

void TSkinProcess::SetExtRange(int start, int length) {
  extentStart_ = start;
  extentLength_ = length;
  if (!fill_) return;
  // Empties the fill at the start of the extent; the knob's centre then goes to the same spot,
  // which is position 0.
  fill_->setGeometry(x() + start, fill_->y(), 0, fill_->height());
  if (thumb_) thumb_->move(fill_->x() - thumb_->width() / 2, thumb_->y());
}

void TSkinProcess::SetImage2Range(int start, int width) {
  // No method clears this again: from here on neither Setprocess nor a drag changes the fill's
  // width.
  fillRangeFixed_ = true;
  if (!fill_) return;
  fill_->setGeometry(x() + start, fill_->y(), std::max(0, width), fill_->height());
  if (thumb_) thumb_->move(ControlImage3Left(thumb_->x()), thumb_->y());
}

// Takes and returns a left edge in the parent's coordinates. The limits are shifted by half the
// knob's width so that its centre, not its edge, stays in range: a track at 24 with extent 0 to
// 372 and a 16 wide knob allows 16 to 388.
int TSkinProcess::ControlImage3Left(int x) const {
  int h = thumb_ ? thumb_->width() / 2 : 0;
  int lo, hi;
  if (fillRangeFixed_ && !freeMode_ && fill_) {
    lo = fill_->x() - h;
    hi = fill_->x() + fill_->width() - h;
  } else {
    lo = this->x() + extentStart_ - h;
    hi = this->x() + extentStart_ + extentLength_ - h;
  }
  if (x < lo) x = lo;
  if (x > hi) x = hi;
  return x;
}

int TSkinProcess::ThumbCentre() const { return thumb_ ? thumb_->x() + thumb_->width() / 2 : 0; }

// Does not raise OnProcessChange, so a position set by code causes no echo. For 40 over an extent
// of 372, x is 148.8; with the track at 24 and a 16 wide knob the left edge is 148.8 + 24 - 8 =
// 164.8, cut to 164.
void TSkinProcess::Setprocess(int position) {
  // The product is a 32-bit integer, as the bar has always computed it.
  double x = static_cast<std::int32_t>(static_cast<std::int64_t>(position) * extentLength_) * 0.01;
  if (thumb_)
    thumb_->move(
        ControlImage3Left(static_cast<int>(std::trunc(x + (this->x() + extentStart_ - thumb_->width() / 2)))),
        thumb_->y());
  if (!fillRangeFixed_ && fill_) fill_->resize(std::max(0, static_cast<int>(std::trunc(x))), fill_->height());
}

int TSkinProcess::Getprocess() const {
  // An empty extent has no position to speak of.
  if (!thumb_ || extentLength_ == 0) return 0;
  // Cut toward zero like the pixel position, so a value can read back one lower: the knob at 164
  // has its centre at 172, and (172 - 24) / 372 * 100 = 39.8 gives 39 after setting 40.
  return static_cast<int>(
      std::trunc(static_cast<double>(ThumbCentre() - x() - extentStart_) / extentLength_ * 100.0));
}

void TSkinProcess::Image3OnMouseDown(QWidget*, ui::TMouseButton, ui::TShiftState, int x, int) {
  grabX_ = x;
  dragging_ = true;
}

void TSkinProcess::Image3OnMouseMove(QWidget*, ui::TShiftState, int x, int) {
  if (!dragging_ || !thumb_) return;
  // x is relative to the knob, which moves along with the mouse, so the offset from the grab point
  // is added to the current place: at 164, grabbed at 5 and now at 9, it goes to 168.
  thumb_->move(ControlImage3Left(thumb_->x() + x - grabX_), thumb_->y());
  if (!fillRangeFixed_ && fill_) fill_->resize(std::max(0, ThumbCentre() - fill_->x()), fill_->height());
  if (moveChangeNotify_ && OnProcessChange) OnProcessChange(this, Getprocess());
}

void TSkinProcess::Image3OnMouseUp(QWidget*, ui::TMouseButton, ui::TShiftState, int, int) {
  dragging_ = false;
  // Reports the final position even when notices during the move are switched off.
  if (OnProcessChange) OnProcessChange(this, Getprocess());
}

void TSkinProcess::MyOnMouseDown(QWidget* sender, ui::TMouseButton button, ui::TShiftState shift, int x,
                                 int y) {
  if (thumb_) {
    // The knob's centre jumps to the click, but no drag starts. It moves before the handlers below
    // run, so they already read the new position.
    thumb_->move(ControlImage3Left(this->x() + x - thumb_->width() / 2), thumb_->y());
    if (!fillRangeFixed_ && fill_) fill_->resize(std::max(0, ThumbCentre() - fill_->x()), fill_->height());
  }
  if (savedOnMouseDown_) savedOnMouseDown_(sender, button, shift, x, y);
  if (OnProcessChange) OnProcessChange(this, Getprocess());
}

void TSkinProcess::Image2OnMouseDown(QWidget* sender, ui::TMouseButton button, ui::TShiftState shift, int x,
                                     int y) {
  // Converts from the fill's coordinates to the track's: a click at 10 on a fill at 84, with the
  // track at 24, becomes 70.
  MyOnMouseDown(sender, button, shift, (fill_ ? fill_->x() : 0) - this->x() + x, y);
}

void TSkinProcess::paintEvent(QPaintEvent*) {
  if (picture_.Empty()) return;
  QPainter p(this);
  p.drawImage(0, 0, picture_.View());
}

void TSkinProcess::mousePressEvent(QMouseEvent* e) {
  QPoint pt = e->position().toPoint();
  if (OnMouseDown)
    OnMouseDown(this, ui::MouseButtonOf(e->button()), ui::ShiftStateOf(e->modifiers(), e->buttons()), pt.x(),
                pt.y());
}
