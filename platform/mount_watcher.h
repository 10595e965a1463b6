#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace platform {

// Calls `changed` on its own thread whenever the kernel's mount table changes (the table
// file signals POLLPRI then). Stop() wakes the thread and joins it.
class MountWatcher {
 public:
  MountWatcher() = default;
  ~MountWatcher() { Stop(); }
  MountWatcher(const MountWatcher&) = delete;
  MountWatcher& operator=(const MountWatcher&) = delete;

  // False when the table cannot be opened; nothing runs then.
  bool Start(const std::string& tablePath, std::function<void()> changed);
  void Stop();

 private:
  void Run();

  std::function<void()> changed_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int tableFd_ = -1;
  int wakeFd_ = -1;  // an eventfd written by Stop
};

}  // namespace platform
