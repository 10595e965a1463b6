/*
 * Cuts a horizontal strip into frames as wide as the widget and paints the current one, while a
 * timer steps on and wraps to the first. The frame count comes from the widget's width, so the
 * size must be set before the strip, and SetAnimate must follow the strip because it starts the
 * timer by that count.
 */
#include "skin/skin_animation.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int kDefaultInterval = 100;  // ms a frame

}  // namespace

TSkinAnimation::TSkinAnimation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  timer_->setInterval(kDefaultInterval);
  QObject::connect(timer_, &QTimer::timeout, this, [this] {
    if (frameCount_ > 0) SetFrame((frame_ + 1) % frameCount_);
  });
}

bool TSkinAnimation::LoadFrames(const QString& path) { return SetFrames(QImage(path)); }

bool TSkinAnimation::SetFrames(const QImage& strip) {
  const int w = width();
  if (strip.isNull() || w <= 0 || strip.width() < w) {
    strip_ = QImage();
    frames_ = QPixmap();
    frameCount_ = 0;
    frame_ = 0;
    update();
    return false;
  }
  strip_ = strip;
  frames_ = QPixmap::fromImage(strip);
  // A remainder is dropped: a strip 100 wide on a widget 32 wide gives 3 frames.
  frameCount_ = strip.width() / w;
  frame_ = 0;
  update();
  return true;
}

void TSkinAnimation::SetFrame(int frame) {
  if (frameCount_ <= 0) return;
  // Wraps negative numbers too: with 4 frames, -1 % 4 is -1, and adding 4 gives frame 3.
  frame_ = ((frame % frameCount_) + frameCount_) % frameCount_;
  update();
}

void TSkinAnimation::SetAnimate(bool on) {
  animate_ = on;
  if (on && frameCount_ > 1)
    timer_->start();
  else
    timer_->stop();
}

int TSkinAnimation::Interval() const { return timer_->interval(); }

void TSkinAnimation::SetInterval(int milliseconds) { timer_->setInterval(std::max(1, milliseconds)); }

QImage TSkinAnimation::FrameImage() const {
  if (frameCount_ <= 0) return {};
  return strip_.copy(frame_ * width(), 0, width(), std::min(height(), strip_.height()));
}

void TSkinAnimation::paintEvent(QPaintEvent*) {
  if (frameCount_ <= 0) return;
  QPainter p(this);
  p.drawPixmap(QPoint(0, 0), frames_, QRect(frame_ * width(), 0, width(), height()));
}
