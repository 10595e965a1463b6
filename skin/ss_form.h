#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "ui/bitmap.h"
#include "ui/color.h"
#include "ui/shift_state.h"

// The skin of a frameless form: paints the form's picture, cuts the form's outline from it
// along the pixels of TransparentColor, sizes the form to it, and moves the form when the
// picture is pressed. It sits at (0, 0) below the form's other controls.
//
// Running windows follow Qt's device-pixel ratio for high-density screens; ChangeScale is the
// framework's explicit rescaling (96 to 120 pixels per inch and so on), and a picture assigned
// after it is scaled by the same ratio.
class TssSkinForm : public QWidget {
 public:
  using MouseEvent =
      std::function<void(TssSkinForm* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y)>;

  // `owner` is the form. While designing, the form keeps its frame and gets no region.
  explicit TssSkinForm(QWidget* owner, bool designing = false);

  ui::TBitmap& Glyph() { return glyph_; }
  const ui::TBitmap& Glyph() const { return glyph_; }
  // Copies the picture into Glyph; the change notification does the rest.
  void SetPicture(const ui::TBitmap& bitmap) { glyph_.Assign(bitmap); }
  // Loads Glyph from a picture file. A missing or unreadable file leaves the form unskinned:
  // it keeps its frame and its size, and the control paints its black frame. Returns success.
  bool LoadGlyph(const QString& path);

  ui::TColor TransparentColor() const { return transparentColor_; }
  void SetColor(ui::TColor color);

  int ScaleNumerator() const { return scaleNumerator_; }
  int ScaleDenominator() const { return scaleDenominator_; }
  void ChangeScale(int m, int d);
  bool ScalePicture();
  void ReSetWndRgn();

  // Raises OnMouseDown, then starts moving the form, for any button.
  void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y);

  QWidget* HostForm() const { return hostForm_; }

  std::function<void(TssSkinForm* sender)> OnRegionChanged;
  MouseEvent OnMouseDown;
  // How a press starts moving the form: the window system's own move by default. Returns false
  // when the window system cannot move it, and the control then moves the form itself.
  std::function<bool(QWidget* form)> StartMove;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void PictureChanged();

  QWidget* hostForm_;
  bool designing_;
  ui::TBitmap glyph_;
  ui::TColor transparentColor_ = ui::clFuchsia;
  int scaleNumerator_ = 0;
  int scaleDenominator_ = 0;
  bool rescaling_ = false;
  // The picture with its cut pixels clear, for windows cut by translucency.
  QImage clearCut_;
  // Manual move when the window system does not move the form.
  bool movingByHand_ = false;
  QPoint grabOffset_;
};
