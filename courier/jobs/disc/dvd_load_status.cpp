#include "courier/jobs/disc/dvd_load_status.h"

void DvdLoadStatus::SetLine1(const QString& text) {
  std::lock_guard<std::mutex> hold(lock_);
  line1_ = text;
}

void DvdLoadStatus::SetLine2(const QString& text) {
  std::lock_guard<std::mutex> hold(lock_);
  line2_ = text;
}

QString DvdLoadStatus::Line1() const {
  std::lock_guard<std::mutex> hold(lock_);
  return line1_;
}

QString DvdLoadStatus::Line2() const {
  std::lock_guard<std::mutex> hold(lock_);
  return line2_;
}
