#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QTimer;

// An animation drawn from a strip of equal frames side by side, each the control's size. It
// plays while Animate is on and stays on its frame otherwise; without a picture it shows
// nothing.
class TSkinAnimation : public QWidget {
 public:
  explicit TSkinAnimation(QWidget* parent = nullptr);

  // Loads the strip; the frames are as wide as the control. Returns success.
  bool LoadFrames(const QString& path);
  bool SetFrames(const QImage& strip);
  int FrameCount() const { return frameCount_; }
  int Frame() const { return frame_; }
  void SetFrame(int frame);
  bool Animate() const { return animate_; }
  void SetAnimate(bool on);
  int Interval() const;
  void SetInterval(int milliseconds);
  // The frame the control shows, as an image of its size (null without a picture).
  QImage FrameImage() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage strip_;
  QPixmap frames_;  // the strip in the screen's format, so a frame is a plain copy
  int frameCount_ = 0;
  int frame_ = 0;
  bool animate_ = false;
  QTimer* timer_;
};
