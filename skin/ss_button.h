#pragma once

#include <QMetaObject>
#include <QWidget>
#include <functional>

#include "ui/bitmap.h"
#include "ui/color.h"
#include "ui/shift_state.h"

namespace ui {
class TAction;
}

// Unit SSButton: the skinned buttons. TssCustomButton holds the mouse state machine, the click
// rule and painting through a memory bitmap; TssSkinButton draws the states from a strip of
// DivNum equal images; TssLinkButton mirrors its hover state onto another link button.

class TssCustomButton : public QWidget {
 public:
  using NotifyEvent = std::function<void(QWidget* sender)>;
  using MouseEvent =
      std::function<void(QWidget* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y)>;
  using MouseMoveEvent = std::function<void(QWidget* sender, ui::TShiftState shift, int x, int y)>;

  // The state a paint shows, first match wins: disabled, pressed, mouse over, normal.
  enum class State { Normal, MouseOn, MouseDown, Disabled };

  explicit TssCustomButton(QWidget* parent = nullptr);

  bool Mask() const { return mask_; }
  void SetMask(bool mask);
  ui::TColor MaskColor() const { return maskColor_; }
  void SetMaskColor(ui::TColor color);
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  void SetEnabled(bool enabled);
  ui::TAction* Action() const { return action_; }
  // Links the button to an action: a click executes it, and the button follows its enabled
  // and visible states and shows its hint.
  void SetAction(ui::TAction* action);

  bool MouseInside() const { return mouseInside_; }
  bool MouseIsDown() const { return mouseDown_; }
  State CurrentState() const;

  // The framework's mouse notifications; the Qt events call them.
  virtual void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y);
  virtual void MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y);
  virtual void MouseMove(ui::TShiftState shift, int x, int y);
  virtual void MouseEnter();
  virtual void MouseLeave();
  // Does something only while the button's own left-button release runs it.
  virtual void Click();

  NotifyEvent OnClick;
  NotifyEvent OnMouseEnter;
  NotifyEvent OnMouseExit;
  MouseEvent OnMouseDown;
  MouseEvent OnMouseUp;
  MouseMoveEvent OnMouseMove;

 protected:
  virtual void MaskChanged() = 0;
  virtual void PaintButtonNormal(ui::TBitmap& bitmap) = 0;
  virtual void PaintButtonMouseOn(ui::TBitmap& bitmap) = 0;
  virtual void PaintButtonMouseDown(ui::TBitmap& bitmap) = 0;
  virtual void PaintButtonDisabled(ui::TBitmap& bitmap) = 0;
  virtual void AdjustSize() {}

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // The keyboard: Tab reaches the button, Space or Enter presses it, a frame shows the focus.
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  bool mask_ = false;
  ui::TColor maskColor_ = ui::clFuchsia;
  int modalResult_ = 0;
  bool mouseInside_ = false;
  bool mouseDown_ = false;
  bool clicking_ = false;
  ui::TAction* action_ = nullptr;
  QMetaObject::Connection actionLink_;
  QString hintName_;  // the accessible name taken from the hint, which follows the hint
};

// The bundle's button strips carry four state images, the last the disabled look.
inline constexpr int kSkinStripStates = 4;

class TssSkinButton : public TssCustomButton {
 public:
  explicit TssSkinButton(QWidget* parent = nullptr);

  // The strip as stored. Assigning it (SetSkin, LoadSkin) scales it by the stored ratio.
  const ui::TBitmap& Skin() const { return skin_; }
  void SetSkin(const ui::TBitmap& picture);
  // Loads the strip from a picture file; a missing file leaves the button without picture
  // (it shows its name). Returns success.
  bool LoadSkin(const QString& path);
  bool HasPicture() const { return hasPicture_; }
  const ui::TBitmap& ScaledSkin() const { return scaledSkin_; }

  int DivNum() const { return divNum_; }
  // Values outside 1 to 4 are ignored.
  void SetDivNum(int n);
  void SetName(const QString& name);

  int ScaleNumerator() const { return scaleNumerator_; }
  int ScaleDenominator() const { return scaleDenominator_; }
  void ChangeScale(int m, int d);
  bool ScaleSkin();
  void AdjustSize() override;

 protected:
  void MaskChanged() override;
  void PaintButtonNormal(ui::TBitmap& bitmap) override;
  void PaintButtonMouseOn(ui::TBitmap& bitmap) override;
  void PaintButtonMouseDown(ui::TBitmap& bitmap) override;
  void PaintButtonDisabled(ui::TBitmap& bitmap) override;

 private:
  void SkinChanged();
  void CopyState(ui::TBitmap& bitmap, int index) const;

  ui::TBitmap skin_;
  bool hasPicture_ = false;
  int divNum_ = 3;
  ui::TBitmap scaledSkin_;
  int scaleNumerator_ = 0;
  int scaleDenominator_ = 0;
};

class TssLinkButton : public TssSkinButton {
 public:
  explicit TssLinkButton(QWidget* parent = nullptr);

  TssLinkButton* ButtonToLink() const { return buttonToLink_; }
  // A link straight back from the given button is refused with a message and clears the link.
  void SetLinkButton(TssLinkButton* button);

  void MouseEnter() override;
  void MouseLeave() override;

 private:
  TssLinkButton* buttonToLink_ = nullptr;
  // Set while this button passes a notification on, so a cycle of links ends where it began.
  bool passing_ = false;
};
