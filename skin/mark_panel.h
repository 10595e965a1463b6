#pragma once

#include "skin/frame_panel.h"

// The mark rectangle over a still frame, shown undimmed; its outline, grips and mouse handling
// are switched on and off with EnableMark.
class TMarkPanel : public FramePanel {
 public:
  QRect Box() const override { return QRect(markLeft_, markTop_, markWidth_, markHeight_); }
  void SetBox(const QRect& box) override;
  explicit TMarkPanel(QWidget* parent = nullptr);
  ~TMarkPanel() override;

  int MarkLeft() const { return markLeft_; }
  int MarkTop() const { return markTop_; }
  int MarkWidth() const { return markWidth_; }
  int MarkHeight() const { return markHeight_; }
  // Stored under the lock, then the panel repaints.
  void fSetMarkLeft(int v);
  void fSetMarkTop(int v);
  void fSetMarkWidth(int v);
  void fSetMarkHeight(int v);
  bool EnableMark() const { return enableMark_; }
  void fSetEnableMark(bool on);

  NotifyEvent OnDragMark;

 protected:
  void DragDone() override;
  std::uint8_t Blend(std::uint8_t, std::uint8_t source, bool) const override { return source; }
  bool ShouldRaisePaint() const override { return markWidth_ != 0 && markHeight_ != 0; }

 private:
  int markLeft_ = 0;
  int markTop_ = 0;
  int markWidth_ = 0;
  int markHeight_ = 0;
  bool enableMark_ = false;
};
