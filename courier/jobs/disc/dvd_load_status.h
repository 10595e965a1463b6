#pragma once

#include <QString>
#include <mutex>

#include "courier/jobs/disc/disc_load_dialog.h"

// A disc-load wait dialog with two lines of progress: the loading thread writes the lines,
// then NotifyUpdate shows them and returns once the main thread has painted them.
class DvdLoadStatus : public DiscLoadDialog {
 public:
  void SetLine1(const QString& text);
  void SetLine2(const QString& text);
  QString Line1() const;
  QString Line2() const;
  // Any thread; waits until the lines are shown.
  virtual void NotifyUpdate() = 0;

 private:
  mutable std::mutex lock_;  // guards line1_ and line2_
  QString line1_, line2_;
};
