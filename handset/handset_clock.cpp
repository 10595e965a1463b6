#include "handset/handset_clock.h"

#include <atomic>
#include <ctime>
#include <thread>

void StopSignal::Raise() {
  {
    std::lock_guard lock(mutex_);
    raised_ = true;
  }
  changed_.notify_all();
}

bool StopSignal::Raised() {
  std::lock_guard lock(mutex_);
  return raised_;
}

bool StopSignal::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return raised_; });
}

void StopSignal::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return raised_; });
}

std::int64_t SystemClock::NowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

void SystemClock::Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

bool SystemClock::IdleStep(StopSignal& stop, std::chrono::milliseconds step) { return stop.WaitFor(step); }

namespace {
SystemClock systemClock;
std::atomic<HandsetClock*> currentClock{&systemClock};
}  // namespace

HandsetClock& CurrentClock() { return *currentClock.load(); }

void SetHandsetClock(HandsetClock* clock) { currentClock.store(clock ? clock : &systemClock); }
