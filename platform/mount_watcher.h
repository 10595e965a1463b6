#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Calls `changed` on its own thread whenever the kernel's mount table changes (the table
// file signals POLLPRI then), and, for folders named to it, whenever an entry of such a
// folder's parent comes, goes or is renamed, which is how a device folder that is not a
// mount point of its own appears and disappears. Stop() wakes the thread and joins it.
class MountWatcher {
 public:
  MountWatcher() = default;
  ~MountWatcher() { Stop(); }
  MountWatcher(const MountWatcher&) = delete;
  MountWatcher& operator=(const MountWatcher&) = delete;

  // False when the table cannot be opened; nothing runs then.
  bool Start(const std::string& tablePath, std::function<void()> changed,
             const std::vector<std::string>& folders = {});
  void Stop();

 private:
  void Run();

  std::function<void()> changed_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int tableFd_ = -1;
  int wakeFd_ = -1;     // an eventfd written by Stop
  int foldersFd_ = -1;  // inotify on the named folders' parents
};

}  // namespace platform
