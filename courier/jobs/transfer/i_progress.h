#pragma once

#include <cstdint>

struct ProgressTask;

// What the transfer worker reports to and asks of its progress window, in slot order.
// OnBegin to OnEnd run on the main thread, the worker waiting until each has run; the rest are
// called straight from the worker. RunModal is the task starter's, on the main thread: it
// returns once the job has ended and the window closed.
class IProgress {
 public:
  virtual void OnBegin() = 0;
  virtual void OnItem(const ProgressTask& task) = 0;
  virtual void OnSync() = 0;
  virtual void OnRollback() = 0;
  virtual void OnEnd() = 0;
  virtual std::uint8_t IsStopped() = 0;
  virtual std::uint8_t IsPaused() = 0;
  virtual void AddSucceeded(std::int32_t count) = 0;
  virtual void AddFailed(std::int32_t count) = 0;
  virtual int RunModal() = 0;

 protected:
  ~IProgress() = default;
};
