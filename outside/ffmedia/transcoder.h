#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "plug/ff_media_records.h"

namespace ffmedia {

// What a running task shares with the module that controls it. Flags are atomics; the
// mutex only serves the pause wait.
struct TaskControl {
  std::atomic<bool> stop{false};
  std::atomic<bool> paused{false};
  std::mutex pauseMutex;
  std::condition_variable pauseChanged;
  std::atomic<double> seconds{0};  // done within the current task's range
  std::atomic<bool> preview{false};
  int previewWidth = 0;
  int previewHeight = 0;
  std::function<void(const std::string& line)> log;
  // A preview frame: 24-bit pixels (blue, green, red), rows top-down.
  std::function<void(std::vector<std::uint8_t>&& pixels)> frame;

  // Returns at once unless paused; then when resumed or stopped.
  void WaitWhilePaused();
  void SetPaused(bool value);
  void Stop();
};

struct TaskRequest {
  TaskOutput output;
  std::vector<CIInput> inputs;  // joined in order
};

// Converts one task on the calling thread; true when the output file was produced. A task
// that fails or is stopped leaves no output file behind.
bool RunTask(const TaskRequest& request, TaskControl& control);

}  // namespace ffmedia
