#pragma once

#include <cstdint>

#include "plug/ff_media_records.h"
#include "plug/i_plug.h"

// Results of I_FfConverter::Poll.
constexpr std::int32_t kConvertRunning = 0;    // seconds and task number are set
constexpr std::int32_t kConvertFailed = -1;    // every task has ended, at least one failed
constexpr std::int32_t kConvertFinished = -2;  // every task has ended and produced its file
constexpr std::int32_t kConvertStopped = -3;   // ended by Stop

// Implemented by the callers of "FfConverter". The converter calls it only from inside
// Poll, on the thread that polls (the main thread of the dialogs), so handlers may touch
// windows without a lock; nothing is called after the module's Release returns.
class FfConvertEvent {
 public:
  // One preview frame of the SetUp size: 24-bit pixels (blue, green, red), rows top-down,
  // width * 3 bytes each, no padding.
  virtual void OnFrame(const std::uint8_t* pixels, std::int32_t bytes) = 0;
  // A piece of the conversion log, one or more whole lines.
  virtual void OnLog(const char* text) = 0;

 protected:
  ~FfConvertEvent() = default;
};

// "FfConverter": converts tasks one after another on a worker thread of its own.
class I_FfConverter : public I_Plug {
 public:
  virtual void Reserved3() = 0;
  // Once, before any task.
  virtual void SetUp(const ConverterSetup* setup) = 0;
  // One output from one input; task numbers count from 0 over AddTask and AddMultiTask.
  virtual void AddTask(const TaskOutput* output, const CIInput* input) = 0;
  // One output from several inputs joined in order.
  virtual void AddMultiTask(const TaskOutput* output, std::int32_t count, const CIInput* inputs) = 0;
  // True: the run has started (also with no tasks; the next Poll then reports the end).
  virtual bool Start() = 0;
  // Ends the task list at once, also while paused; the unfinished output is deleted.
  virtual void Stop() = 0;
  // kConvertRunning with the seconds done within the current task's range and its number,
  // or one of the end values above. Delivers the pending events first.
  virtual std::int32_t Poll(double* seconds, std::int32_t* task) = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // Switches the preview frames on or off.
  virtual void TogglePreview() = 0;
  // Writes min(count, tasks) values, non-zero for a task that produced its file; valid after
  // every end. False before the run has ended.
  virtual bool GetResults(std::int32_t count, std::int32_t* results) = 0;

 protected:
  ~I_FfConverter() = default;
};
