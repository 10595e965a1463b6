#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mount_watcher.h"

namespace ui {

// Follows a mount table and tells its owner which mount points went away, on the main
// thread, so a window can drop the rows of a disc that was taken out. Owned and stopped on
// the main thread.
class VolumeWatcher {
 public:
  using RemovedHandler = std::function<void(const std::vector<std::string>& mountPoints)>;

  VolumeWatcher() = default;
  ~VolumeWatcher() { Stop(); }
  VolumeWatcher(const VolumeWatcher&) = delete;
  VolumeWatcher& operator=(const VolumeWatcher&) = delete;

  // Remembers the mount points listed now and follows the table; false when it cannot be
  // watched (nothing is reported then). Starting again stops the previous watch first.
  bool Start(RemovedHandler removed, const std::string& tablePath = "/proc/self/mounts");
  // Joins the watching thread; reports still queued for the main thread are dropped.
  void Stop();
  // Reads the table again and reports the mount points that left it since the last read; a
  // read that finds no mount at all is taken as failed and changes nothing.
  // The watching thread calls it on every change; any thread may.
  void Rescan();
  // The mount points of the last read.
  std::vector<std::string> MountPoints() const;

 private:
  // What a queued report needs: it may run after the watcher went.
  struct Target {
    RemovedHandler removed;
    bool alive = true;  // read and written on the main thread only
  };

  platform::MountWatcher watcher_;
  mutable std::mutex mutex_;        // guards what follows against the watching thread
  std::shared_ptr<Target> target_;  // set while started
  std::string tablePath_;
  std::vector<std::string> points_;
};

}  // namespace ui
