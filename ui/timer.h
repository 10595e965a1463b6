#pragma once

#include <functional>

class QTimer;

namespace ui {

// A repeating timer on the main thread: OnTimer runs every Interval milliseconds while
// Enabled. Changing the interval restarts the count.
class TTimer {
 public:
  TTimer();
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  void SetInterval(int ms);
  int Interval() const { return interval_; }
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

  std::function<void(TTimer* sender)> OnTimer;

 private:
  void Apply();

  QTimer* timer_;
  int interval_ = 1000;
  bool enabled_ = false;
};

}  // namespace ui
