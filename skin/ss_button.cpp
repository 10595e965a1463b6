/*
 * Turns Qt's mouse, key and paint events into a button with up to four looks. The event handlers
 * set the hover and press flags and ask for a repaint; paintEvent reads the flags through
 * CurrentState and lets the subclass draw into a bitmap that reaches the screen in one step. The
 * skin button keeps the strip as given beside a scaled copy, which decides its size, mask and
 * drawing. So a new strip is scaled first, then sizes the button, then cuts the mask.
 */
#include "skin/ss_button.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "skin/sspublic.h"
#include "ui/action.h"
#include "ui/form.h"
#include "ui/message_box.h"
#include "ui/mul_div.h"
#include "ui/shift_state.h"

namespace {

constexpr int kNoPictureWidth = 50;
constexpr int kNoPictureHeight = 30;
constexpr int kNameBandHeight = 20;
// How far inside the button's edge the focus frame runs.
constexpr int kFocusInset = 2;
// The refusal of a link cycle, as the component has always shown it.
const char kLinkCycleMessage[] = "ButtonToLink 属性不能循环指定！ ";

}  // namespace

// --- TssCustomButton ---

TssCustomButton::TssCustomButton(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the background is never erased: no flicker
  setMouseTracking(true);
  // Reached with Tab, not taken by a click: a click leaves the focus where the user typed.
  setFocusPolicy(Qt::TabFocus);
}

void TssCustomButton::SetMask(bool mask) {
  mask_ = mask;
  MaskChanged();
}

void TssCustomButton::SetMaskColor(ui::TColor color) {
  maskColor_ = color;
  MaskChanged();
}

void TssCustomButton::SetEnabled(bool enabled) {
  setEnabled(enabled);
  update();
}

// The sync at the end brings the button into line at once; later changes arrive through the
// signal. A null action leaves the enabled state, visibility and hint as they last were.
void TssCustomButton::SetAction(ui::TAction* action) {
  if (actionLink_) QObject::disconnect(actionLink_);
  action_ = action;
  if (!action) return;
  auto sync = [this] {
    if (!action_) return;
    SetEnabled(action_->Enabled());
    setVisible(action_->Visible());
    if (!action_->Hint().isEmpty()) setToolTip(action_->Hint());
  };
  actionLink_ = QObject::connect(action->Action(), &QAction::changed, this, sync);
  QObject::connect(action->Action(), &QObject::destroyed, this, [this] { action_ = nullptr; });
  sync();
}

TssCustomButton::State TssCustomButton::CurrentState() const {
  if (!isEnabled()) return State::Disabled;
  if (mouseDown_) return State::MouseDown;
  if (mouseInside_) return State::MouseOn;
  return State::Normal;
}

void TssCustomButton::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
  if (button == ui::mbLeft) {
    mouseDown_ = true;
    update();
  }
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

// A release clicks only if its press is still pending. The flag is cleared and the repaint
// requested before Click, so a handler that opens a dialog does not leave the button looking
// pressed.
void TssCustomButton::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
  if (button == ui::mbLeft && mouseDown_) {
    clicking_ = true;
    mouseDown_ = false;
    update();
    Click();
    clicking_ = false;
  }
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

// Qt keeps sending moves to a pressed widget after the pointer has left it, so a drag outside can
// cancel the press: at width 50, x = 50 keeps it and x = 51 drops it. Dragging back does not
// restore it, since only MouseDown sets mouseDown_.
void TssCustomButton::MouseMove(ui::TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
  // The right and bottom edges themselves still count as inside.
  if (x < 0 || y < 0 || x > width() || y > height()) {
    mouseInside_ = false;
    mouseDown_ = false;
    update();
  }
}

void TssCustomButton::MouseEnter() {
  mouseInside_ = true;
  update();
  if (OnMouseEnter) OnMouseEnter(this);
}

void TssCustomButton::MouseLeave() {
  mouseInside_ = false;
  update();
  if (OnMouseExit) OnMouseExit(this);
}

// OnClick takes precedence: the action runs only when no handler is set. The form gets the modal
// result before either of them.
void TssCustomButton::Click() {
  if (!clicking_ || !isEnabled()) return;
  if (parentWidget())
    if (ui::TForm* form = ui::TForm::FormOf(this)) form->SetModalResult(modalResult_);
  if (OnClick) {
    OnClick(this);
    return;
  }
  if (action_) action_->Execute();
}

void TssCustomButton::paintEvent(QPaintEvent*) {
  AdjustSize();
  ui::TBitmap b(width(), height());
  try {
    switch (CurrentState()) {
      case State::Disabled:
        PaintButtonDisabled(b);
        break;
      case State::MouseDown:
        PaintButtonMouseDown(b);
        break;
      case State::MouseOn:
        PaintButtonMouseOn(b);
        break;
      case State::Normal:
        PaintButtonNormal(b);
        break;
    }
  } catch (...) {
    // A failed state drawing leaves what was composed so far.
  }
  QPainter p(this);
  if (!b.Empty()) p.drawImage(0, 0, b.View());
  // On a 50 by 30 button the frame covers columns 2 to 47 and rows 2 to 27. The far sides give up
  // one pixel more because drawRect reaches one past the rectangle's size.
  if (hasFocus() && width() > kFocusInset * 2 && height() > kFocusInset * 2) {
    // Dots of black over white show on any face of a skin.
    const QRect frame = rect().adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1);
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(frame);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(frame);
  }
}

void TssCustomButton::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // Enter on the number pad carries KeypadModifier, so that one is let through. Combinations such
  // as Ctrl+Enter go to the base class instead.
  if ((key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) ||
      (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QWidget::keyPressEvent(e);
    return;
  }
  // Accepted before the repeat test, so a held key neither clicks again nor travels on to the
  // parent.
  e->accept();
  if (e->isAutoRepeat() || !isEnabled()) return;
  // The same path as the mouse's release: Click acts only while it runs.
  clicking_ = true;
  Click();
  clicking_ = false;
}

void TssCustomButton::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}

void TssCustomButton::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

// hintName_ tells a name taken from the hint from one set by a caller. After the hint "Save" a new
// hint renames the button, but a name set by hand differs from hintName_ and stays.
bool TssCustomButton::event(QEvent* e) {
  // A button shows only a picture: its hint names it for screen readers.
  if (e->type() == QEvent::ToolTipChange && (accessibleName().isEmpty() || accessibleName() == hintName_)) {
    hintName_ = toolTip();
    setAccessibleName(hintName_);
  }
  return QWidget::event(e);
}

void TssCustomButton::mousePressEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  MouseDown(ui::MouseButtonOf(e->button()), ui::ShiftStateOf(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TssCustomButton::mouseReleaseEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  MouseUp(ui::MouseButtonOf(e->button()), ui::ShiftStateOf(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TssCustomButton::mouseMoveEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  MouseMove(ui::ShiftStateOf(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TssCustomButton::enterEvent(QEnterEvent*) { MouseEnter(); }

void TssCustomButton::leaveEvent(QEvent*) { MouseLeave(); }

// --- TssSkinButton ---

TssSkinButton::TssSkinButton(QWidget* parent) : TssCustomButton(parent) {
  skin_.OnChange = [this] { SkinChanged(); };
  AdjustSize();
}

// hasPicture_ must be set before Assign: the change hook runs ScaleSkin and MaskChanged, and both
// treat the strip as absent while it is false.
void TssSkinButton::SetSkin(const ui::TBitmap& picture) {
  hasPicture_ = true;
  skin_.Assign(picture);
  update();
}

bool TssSkinButton::LoadSkin(const QString& path) {
  ui::TBitmap picture;
  if (!picture.LoadFromFile(path)) return false;
  SetSkin(picture);
  return true;
}

void TssSkinButton::SetDivNum(int n) {
  if (n < 1 || n > 4) return;
  divNum_ = n;
  AdjustSize();
  MaskChanged();
  update();
}

void TssSkinButton::SetName(const QString& name) {
  setObjectName(name);
  update();
}

// Scales one state's width and multiplies back, so the states stay equally wide. With DivNum 3 and
// 120/96, a strip 302 wide gives 302 / 3 = 100, then 125, then 375. Equal numbers, such as the
// initial 0 and 0, mean a plain copy. Stretching always starts from skin_, so repeated changes do
// not add up their losses.
bool TssSkinButton::ScaleSkin() {
  if (hasPicture_ && !skin_.Empty() && scaleNumerator_ != scaleDenominator_) {
    int fw = ui::MulDiv(skin_.Width() / divNum_, scaleNumerator_, scaleDenominator_);
    // The height goes through DivNum like the width, so it stays a multiple of DivNum.
    int fh = ui::MulDiv(skin_.Height() / divNum_, scaleNumerator_, scaleDenominator_);
    scaledSkin_.StretchFrom(skin_, std::max(0, fw) * divNum_, std::max(0, fh) * divNum_);
    return true;
  }
  scaledSkin_ = skin_;
  return false;
}

// Each call moves the button from where it stands now, x = 80 at 120/96 becoming 100, while the
// strip's ratio replaces the earlier one.
void TssSkinButton::ChangeScale(int m, int d) {
  if (d != 0 && m != d) move(ui::MulDiv(x(), m, d), ui::MulDiv(y(), m, d));
  scaleNumerator_ = m;
  scaleDenominator_ = d;
  if (ScaleSkin()) {
    AdjustSize();
    MaskChanged();
    update();
  }
}

void TssSkinButton::SkinChanged() {
  ScaleSkin();
  AdjustSize();
  MaskChanged();
  update();
}

// The states lie side by side, so only the width is divided: a 300 by 24 strip with DivNum 3 makes
// a 100 by 24 button.
void TssSkinButton::AdjustSize() {
  QSize size = scaledSkin_.Width() != 0 && scaledSkin_.Height() != 0
                   ? QSize(scaledSkin_.Width() / divNum_, scaledSkin_.Height())
                   : QSize(kNoPictureWidth, kNoPictureHeight);
  if (this->size() != size) resize(size);
}

// The caller makes sure that index is below DivNum. With states 100 wide, index 2 copies columns
// 200 to 299.
void TssSkinButton::CopyState(ui::TBitmap& bitmap, int index) const {
  int w = scaledSkin_.Width() / divNum_;
  bitmap.CopyRect(0, 0, scaledSkin_, QRect(index * w, 0, w, scaledSkin_.Height()));
}

// The outline comes from the first image and holds for every state, so opaque pixels that only
// another state has are cut off.
void TssSkinButton::MaskChanged() {
  AdjustSize();
  ui::TBitmap b(width(), height());
  if (Mask() && hasPicture_ && !scaledSkin_.Empty()) {
    CopyState(b, 0);
    Sspublic::SetBitmapWindow(this, b, MaskColor());
  } else {
    Sspublic::ResetWindow(this);
  }
}

void TssSkinButton::PaintButtonNormal(ui::TBitmap& bitmap) {
  if (divNum_ <= 0) return;
  if (!hasPicture_) {
    bitmap.FillRect(QRect(0, 0, bitmap.Width(), bitmap.Height()), ui::clBtnFace);
    QImage canvas = bitmap.EditView();
    if (canvas.isNull()) return;
    QPainter p(&canvas);
    p.setPen(QColor(0, 0, 0));
    p.drawText(QRect(0, 0, width(), kNameBandHeight), Qt::AlignHCenter | Qt::AlignVCenter, objectName());
    return;
  }
  if (scaledSkin_.Empty()) {
    bitmap.FillRect(QRect(0, 0, bitmap.Width(), bitmap.Height()), ui::clBtnFace);
    QImage canvas = bitmap.EditView();
    if (canvas.isNull()) return;
    QPainter p(&canvas);
    p.setPen(QColor(0, 0, 0));
    p.drawRect(0, 0, bitmap.Width() - 1, bitmap.Height() - 1);
    return;
  }
  CopyState(bitmap, 0);
}

void TssSkinButton::PaintButtonMouseOn(ui::TBitmap& bitmap) {
  if (hasPicture_ && !scaledSkin_.Empty() && divNum_ >= 2)
    CopyState(bitmap, 1);
  else
    PaintButtonNormal(bitmap);
}

void TssSkinButton::PaintButtonMouseDown(ui::TBitmap& bitmap) {
  if (hasPicture_ && !scaledSkin_.Empty() && divNum_ >= 3)
    CopyState(bitmap, 2);
  else
    PaintButtonNormal(bitmap);
}

// With the default DivNum of 3 there is no fourth image, and a disabled button looks like a normal
// one.
void TssSkinButton::PaintButtonDisabled(ui::TBitmap& bitmap) {
  if (hasPicture_ && !scaledSkin_.Empty() && divNum_ >= 4)
    CopyState(bitmap, 3);
  else
    PaintButtonNormal(bitmap);
}

// --- TssLinkButton ---

TssLinkButton::TssLinkButton(QWidget* parent) : TssSkinButton(parent) {}

// Only a direct pair is refused here. A longer ring is accepted, and passing_ ends its
// notifications.
void TssLinkButton::SetLinkButton(TssLinkButton* button) {
  if (button && button->ButtonToLink() == this) {
    ui::MessageBox(QString::fromUtf8(kLinkCycleMessage), QString(), ui::MB_OK | ui::MB_ICONERROR);
    buttonToLink_ = nullptr;
    return;
  }
  buttonToLink_ = button;
}

// In a ring A, B, C the pointer entering A lights A, then B, then C; C calls A again, which
// returns at once because it is still passing.
void TssLinkButton::MouseEnter() {
  if (passing_) return;
  TssCustomButton::MouseEnter();
  if (buttonToLink_) {
    passing_ = true;
    buttonToLink_->MouseEnter();
    passing_ = false;
  }
}

void TssLinkButton::MouseLeave() {
  if (passing_) return;
  TssCustomButton::MouseLeave();
  if (buttonToLink_) {
    passing_ = true;
    buttonToLink_->MouseLeave();
    passing_ = false;
  }
}
