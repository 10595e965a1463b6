/*
 * Keeps the mark rectangle's four numbers under the inherited lock and asks for a repaint after
 * each change, once the lock is released. Switching the mark on routes the panel's paint and mouse
 * events to the base class's BoxPaint and MyMouse handlers; switching it off empties them.
 * DragDone passes the news on to OnDragMark if that is set.
 */
#include "skin/mark_panel.h"

TMarkPanel::TMarkPanel(QWidget* parent) : FramePanel(parent) {}

TMarkPanel::~TMarkPanel() { FreeBkBmp(); }

void TMarkPanel::fSetMarkLeft(int v) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    markLeft_ = v;
  }
  update();
}
void TMarkPanel::fSetMarkTop(int v) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    markTop_ = v;
  }
  update();
}
void TMarkPanel::fSetMarkWidth(int v) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    markWidth_ = v;
  }
  update();
}
void TMarkPanel::fSetMarkHeight(int v) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    markHeight_ = v;
  }
  update();
}

// Overwrites all four event slots either way, so a handler of the caller's own has to be assigned
// after this call.
void TMarkPanel::fSetEnableMark(bool on) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (on) {
      OnPaint = [this](FramePanel* sender) { BoxPaint(sender); };
      OnMouseDown = [this](FramePanel* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
        MyMouseDown(s, b, sh, x, y);
      };
      OnMouseMove = [this](FramePanel* s, ui::TShiftState sh, int x, int y) { MyMouseMove(s, sh, x, y); };
      OnMouseUp = [this](FramePanel* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
        MyMouseUp(s, b, sh, x, y);
      };
    } else {
      OnPaint = nullptr;
      OnMouseDown = nullptr;
      OnMouseMove = nullptr;
      OnMouseUp = nullptr;
    }
    enableMark_ = on;
  }
  update();
}

void TMarkPanel::SetBox(const QRect& box) {
  fSetMarkLeft(box.x());
  fSetMarkTop(box.y());
  fSetMarkWidth(box.width());
  fSetMarkHeight(box.height());
}

void TMarkPanel::DragDone() {
  if (OnDragMark) OnDragMark(this);
}
