#pragma once

#include <cstdint>
#include <thread>

#include "handset/handset_clock.h"

// A worker thread that is asked to stop by a flag and joined: it is never killed, so it
// always leaves its work in order.
class CBaseThread {
 public:
  CBaseThread() = default;
  virtual ~CBaseThread();
  CBaseThread(const CBaseThread&) = delete;
  CBaseThread& operator=(const CBaseThread&) = delete;

  // The thread body; returns its exit code.
  virtual std::int32_t Execute() = 0;
  void RequestStop() { stop_.Raise(); }

  // Starts the thread unless it is already running; false when it cannot be started.
  bool StartThread();
  bool IsThreadAlive();
  // True once a stop was requested; otherwise waits `seconds` idle steps of one second.
  bool ShouldStop(int seconds);

 protected:
  // Requests the stop and joins the thread. Derived destructors call it first, so that the
  // body never runs on a half-destroyed object.
  void StopAndJoin();
  StopSignal& stopSignal() { return stop_; }

 private:
  std::thread thread_;
  StopSignal stop_;
};
