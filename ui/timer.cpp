#include "ui/timer.h"

#include <QTimer>

namespace ui {

TTimer::TTimer() : timer_(new QTimer) {
  QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
    if (OnTimer) OnTimer(this);
  });
}

TTimer::~TTimer() { delete timer_; }

void TTimer::SetInterval(int ms) {
  interval_ = ms < 0 ? 0 : ms;
  Apply();
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Apply();
}

void TTimer::Apply() {
  timer_->stop();
  // An interval of 0 never fires, as with the framework's timer.
  if (enabled_ && interval_ > 0) timer_->start(interval_);
}

}  // namespace ui
