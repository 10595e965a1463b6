/*
 * Skins a form from a single picture. A new picture, ratio or cut colour leads to ReSetWndRgn,
 * which cuts the outline, fits control and form to the picture and prepares the copy that
 * paintEvent draws on translucent windows. The picture reports changes through its hook, and
 * rescaling_ keeps the control's own write from coming back in. A press first tries StartMove;
 * only if that fails do the move events shift the window.
 */
#include "skin/ss_form.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "skin/sspublic.h"
#include "ui/mul_div.h"
#include "ui/shift_state.h"

namespace {

constexpr int kInitialWidth = 200;
constexpr int kInitialHeight = 100;

}  // namespace

TssSkinForm::TssSkinForm(QWidget* owner, bool designing)
    : QWidget(owner), hostForm_(owner), designing_(designing) {
  // Qt hides a visible window when its flags change, so this belongs before the form is shown.
  if (hostForm_ && !designing_) hostForm_->setWindowFlag(Qt::FramelessWindowHint, true);
  glyph_.OnChange = [this] { PictureChanged(); };
  StartMove = [](QWidget* form) {
    // A window without a native handle yet yields false, which selects the manual move.
    QWindow* window = form ? form->window()->windowHandle() : nullptr;
    return window && window->startSystemMove();
  };
  resize(kInitialWidth, kInitialHeight);
  lower();
}

bool TssSkinForm::LoadGlyph(const QString& path) {
  if (glyph_.LoadFromFile(path)) return true;
  // Better a usable framed window than a failed constructor or a frameless one without skin.
  if (hostForm_ && !designing_ && hostForm_->isWindow())
    hostForm_->setWindowFlag(Qt::FramelessWindowHint, false);
  return false;
}

void TssSkinForm::SetColor(ui::TColor color) {
  transparentColor_ = color;
  ReSetWndRgn();
  update();
}

// Replaces the picture itself, so calls compound: at 120/96 a width of 400 becomes 500, and a
// second call makes it 625. Without rescaling_, Assign would re-enter through PictureChanged and
// scale again.
bool TssSkinForm::ScalePicture() {
  if (glyph_.Empty() || scaleNumerator_ == scaleDenominator_) return false;
  rescaling_ = true;
  ui::TBitmap scaled;
  scaled.StretchFrom(glyph_, ui::MulDiv(glyph_.Width(), scaleNumerator_, scaleDenominator_),
                     ui::MulDiv(glyph_.Height(), scaleNumerator_, scaleDenominator_));
  glyph_.Assign(scaled);
  rescaling_ = false;
  return true;
}

// The scaled geometry lasts only while there is no picture or the ratio is 1; otherwise
// ReSetWndRgn puts the control at (0, 0) in the picture's size.
void TssSkinForm::ChangeScale(int m, int d) {
  if (d != 0 && m != d)
    setGeometry(ui::MulDiv(x(), m, d), ui::MulDiv(y(), m, d), ui::MulDiv(width(), m, d),
                ui::MulDiv(height(), m, d));
  scaleNumerator_ = m;
  scaleDenominator_ = d;
  if (ScalePicture()) {
    ReSetWndRgn();
    update();
  }
}

void TssSkinForm::ReSetWndRgn() {
  if (glyph_.Empty()) return;
  if (!designing_ && hostForm_) {
    Sspublic::ResetWindow(hostForm_);
    Sspublic::SetBitmapWindow(hostForm_, glyph_, transparentColor_);
  }
  resize(glyph_.Width(), glyph_.Height());
  move(0, 0);
  if (hostForm_) hostForm_->resize(width(), height());
  // A window cut by translucency shows its cut pixels clear.
  clearCut_ = QImage();
  // Tested after SetBitmapWindow, because that call may be what turns the attribute on.
  if (hostForm_ && hostForm_->testAttribute(Qt::WA_TranslucentBackground)) {
    clearCut_ = glyph_.View().convertToFormat(QImage::Format_ARGB32);
    const QRgb cut = qRgb(ui::GetRValue(transparentColor_), ui::GetGValue(transparentColor_),
                          ui::GetBValue(transparentColor_));
    // Alpha is left out of the comparison: red 255, green 0, blue 255 matches as 0xFF00FF. Zero
    // makes the pixel fully transparent.
    for (int y = 0; y < clearCut_.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(clearCut_.scanLine(y));
      for (int x = 0; x < clearCut_.width(); ++x)
        if ((line[x] & 0xFFFFFF) == (cut & 0xFFFFFF)) line[x] = 0;
    }
  }
  if (OnRegionChanged) OnRegionChanged(this);
}

void TssSkinForm::PictureChanged() {
  if (rescaling_) return;
  ScalePicture();
  ReSetWndRgn();
  update();
}

void TssSkinForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (glyph_.Width() != 0 && glyph_.Height() != 0) {
    if (!clearCut_.isNull()) {
      // Source mode writes the clear pixels as they are; normal blending would leave the old
      // content under them.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, clearCut_);
    } else {
      p.drawImage(0, 0, glyph_.View());
    }
  } else {
    p.setPen(QColor(0, 0, 0));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TssSkinForm::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  movingByHand_ = false;
  if (!hostForm_ || designing_) return;
  if (!StartMove || !StartMove(hostForm_)) {
    movingByHand_ = true;
    // The pointer's place within the window. Pressed at (30, 10) and dragged to screen point (540,
    // 215), the window goes to (510, 205).
    grabOffset_ = mapTo(hostForm_->window(), QPoint(x, y));
  }
}

void TssSkinForm::mousePressEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  MouseDown(ui::MouseButtonOf(event->button()), ui::ShiftStateOf(event->modifiers(), event->buttons()), p.x(),
            p.y());
}

void TssSkinForm::mouseMoveEvent(QMouseEvent* event) {
  if (movingByHand_ && hostForm_ && event->buttons() != Qt::NoButton)
    hostForm_->window()->move(event->globalPosition().toPoint() - grabOffset_);
}

void TssSkinForm::mouseReleaseEvent(QMouseEvent*) { movingByHand_ = false; }
