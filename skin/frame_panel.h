#pragma once

#include <QByteArray>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "ui/bitmap.h"
#include "ui/color.h"
#include "ui/screen_cursor.h"
#include "ui/shift_state.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// What the crop and the mark panel share: a still video frame handed over from any thread, a
// rectangle over it with grips at its corners and edge midpoints, and dragging that moves or
// resizes the rectangle inside the panel. Everything but UpdateBkBmp runs on the main thread.
class FramePanel : public QWidget {
 public:
  using NotifyEvent = std::function<void(FramePanel* sender)>;
  using MouseEvent =
      std::function<void(FramePanel* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y)>;
  using MouseMoveEvent = std::function<void(FramePanel* sender, ui::TShiftState shift, int x, int y)>;

  static constexpr int kGripSize = 5;

  // The grip zone of a point: 1 top-left, 2 top, 3 top-right, 4 right, 5 bottom-right, 6
  // bottom, 7 bottom-left, 8 left, 9 inside (move), 0 outside. Rectangles narrower or lower
  // than three grips get grips of a third of their size, so every zone, the move zone
  // included, stays reachable.
  static int ZoneAt(const QRect& box, int grip, int x, int y);
  static ui::TCursor ZoneCursor(int zone);
  // The rectangle after a drag by (dx, dy) in a zone, kept inside a panel of the given size
  // and at least 3 grips wide and high where the drag shrinks it.
  static QRect DragRect(int zone, const QRect& box, QSize panel, int dx, int dy, int grip);

  // Takes a new frame, a complete bitmap file image; any thread.
  void UpdateBkBmp(const QByteArray& stream);
  void FreeBkBmp();

  ui::TColor Color() const { return color_; }
  void SetColor(ui::TColor color);
  TBevelCut BevelOuter = bvNone;
  TBevelCut BevelInner = bvNone;
  int BevelWidth = 1;

  // The frame as the panel shows it, composed into a bitmap of the panel's size; empty when
  // there is no frame or its size is not the panel's.
  ui::TBitmap ComposeFrame() const;

  int HitZone() const { return hitZone_; }
  bool Dragging() const { return dragging_; }
  void UpdateDragState(int x, int y);
  void UpdateDrag(int x, int y);
  void MyMouseDown(FramePanel* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y);
  void MyMouseMove(FramePanel* sender, ui::TShiftState shift, int x, int y);
  void MyMouseUp(FramePanel* sender, ui::TMouseButton button, ui::TShiftState shift, int x, int y);

  // The rectangle, and setting it through the panel's setters.
  virtual QRect Box() const = 0;
  virtual void SetBox(const QRect& box) = 0;

  // Draws the outline and the eight grips of the rectangle with the current painter.
  void BoxPaint(FramePanel* sender);

  NotifyEvent OnPaint;
  MouseEvent OnMouseDown;
  MouseMoveEvent OnMouseMove;
  MouseEvent OnMouseUp;

 protected:
  explicit FramePanel(QWidget* parent);

  virtual void DragDone() = 0;
  // Per-pixel rule outside the rectangle; the mark panel shows the frame as it is.
  virtual std::uint8_t Blend(std::uint8_t panel, std::uint8_t source, bool inside) const = 0;
  virtual bool ShouldRaisePaint() const { return true; }

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  mutable std::mutex lock_;  // guards background_ and the rectangle fields of the subclasses

 private:
  void DrawBevel(QPainter& p, QRect& rect, TBevelCut cut);
  void DrawBox(int x, int y, int w, int h);
  void DrawLine(int x1, int y1, int x2, int y2);

  std::unique_ptr<ui::TBitmap> background_;
  ui::TColor color_ = ui::clBtnFace;
  int hitZone_ = 0;
  int lastX_ = 0;
  int lastY_ = 0;
  bool dragging_ = false;
  bool painting_ = false;
  QPainter* painter_ = nullptr;  // set while Paint runs, for BoxPaint
};
