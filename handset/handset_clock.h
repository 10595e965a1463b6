#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// A flag that one thread raises and another waits for.
class StopSignal {
 public:
  void Raise();
  bool Raised();
  // Waits up to `timeout`; true when the flag was raised.
  bool WaitFor(std::chrono::milliseconds timeout);
  void Wait();

 private:
  std::mutex mutex_;  // guards raised_
  std::condition_variable changed_;
  bool raised_ = false;
};

// Every wait of the library goes through this clock, so tests can run it without real time.
class HandsetClock {
 public:
  // Seconds of the system clock, as time() gives them.
  virtual std::int64_t NowSeconds() = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
  // One idle step of the watch thread: returns early, true, when `stop` is raised.
  virtual bool IdleStep(StopSignal& stop, std::chrono::milliseconds step) = 0;

 protected:
  // Not virtual, so that the system clock is trivially destroyed and stays usable while the
  // library is unloaded; clocks are never deleted through this interface.
  ~HandsetClock() = default;
};

class SystemClock : public HandsetClock {
 public:
  std::int64_t NowSeconds() override;
  void Sleep(std::chrono::milliseconds duration) override;
  bool IdleStep(StopSignal& stop, std::chrono::milliseconds step) override;
};

// The clock in use; null in SetHandsetClock goes back to the system clock.
HandsetClock& CurrentClock();
void SetHandsetClock(HandsetClock* clock);
