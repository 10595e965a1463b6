#include "ui/volume_watcher.h"

#include <algorithm>
#include <utility>

#include "platform/mount_table.h"
#include "ui/main_thread.h"

namespace ui {

namespace {

std::vector<std::string> SortedPoints(const std::string& tablePath) {
  std::vector<std::string> points;
  for (const platform::MountEntry& entry : platform::ReadMountTable(tablePath)) points.push_back(entry.point);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

}  // namespace

bool VolumeWatcher::Start(RemovedHandler removed, const std::string& tablePath) {
  Stop();
  {
    std::lock_guard lock(mutex_);
    tablePath_ = tablePath;
    points_ = SortedPoints(tablePath);
  }
  auto target = std::make_shared<Target>();
  target->removed = std::move(removed);
  {
    std::lock_guard lock(mutex_);
    target_ = target;
  }
  if (!watcher_.Start(tablePath, [this] { Rescan(); })) {
    Stop();
    std::lock_guard lock(mutex_);
    tablePath_.clear();
    points_.clear();
    return false;
  }
  return true;
}

void VolumeWatcher::Stop() {
  watcher_.Stop();
  std::shared_ptr<Target> target;
  {
    std::lock_guard lock(mutex_);
    target = std::move(target_);
    target_.reset();
  }
  if (target) target->alive = false;
}

void VolumeWatcher::Rescan() {
  std::vector<std::string> gone;
  std::shared_ptr<Target> target;
  {
    std::lock_guard lock(mutex_);
    if (tablePath_.empty()) return;
    std::vector<std::string> now = SortedPoints(tablePath_);
    // A table always holds the root; an empty read is a failed one, not every volume gone.
    if (now.empty()) return;
    std::set_difference(points_.begin(), points_.end(), now.begin(), now.end(), std::back_inserter(gone));
    points_ = std::move(now);
    target = target_;
  }
  if (gone.empty() || !target) return;
  PostToMainThread([target, gone = std::move(gone)] {
    if (target->alive && target->removed) target->removed(gone);
  });
}

std::vector<std::string> VolumeWatcher::MountPoints() const {
  std::lock_guard lock(mutex_);
  return points_;
}

}  // namespace ui
