#pragma once

#include "skin/frame_panel.h"

// The crop rectangle over a still frame: outside it the frame is dimmed toward the panel colour,
// inside it shows as decoded; it always has grips and can always be dragged.
class TCropPanelEx : public FramePanel {
 public:
  QRect Box() const override { return QRect(cropLeft_, cropTop_, cropWidth_, cropHeight_); }
  void SetBox(const QRect& box) override;
  explicit TCropPanelEx(QWidget* parent = nullptr);
  ~TCropPanelEx() override;

  int Transparent() const { return transparent_; }
  // Every integer maps into 0 to 100 (−1 becomes 100, 150 becomes 49).
  void fSetTransparent(int value);
  int CropLeft() const { return cropLeft_; }
  int CropTop() const { return cropTop_; }
  int CropWidth() const { return cropWidth_; }
  int CropHeight() const { return cropHeight_; }
  // Stored under the lock; the panel repaints with the next frame or paint.
  void fSetCropLeft(int v);
  void fSetCropTop(int v);
  void fSetCropWidth(int v);
  void fSetCropHeight(int v);

  NotifyEvent OnDragCrop;

 protected:
  void DragDone() override;
  std::uint8_t Blend(std::uint8_t panel, std::uint8_t source, bool inside) const override;

 private:
  int transparent_ = 75;
  int cropLeft_ = 0;
  int cropTop_ = 0;
  int cropWidth_ = 0;
  int cropHeight_ = 0;
};
