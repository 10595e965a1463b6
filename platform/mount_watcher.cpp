#include "platform/mount_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

bool MountWatcher::Start(const std::string& tablePath, std::function<void()> changed,
                         const std::vector<std::string>& folders) {
  Stop();
  tableFd_ = open(tablePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (tableFd_ < 0) return false;
  wakeFd_ = eventfd(0, EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    close(tableFd_);
    tableFd_ = -1;
    return false;
  }
  if (!folders.empty()) {
    foldersFd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    for (const std::string& folder : folders) {
      std::string path = folder;
      while (path.size() > 1 && path.back() == '/') path.pop_back();
      std::string::size_type slash = path.rfind('/');
      if (foldersFd_ < 0 || slash == std::string::npos) continue;
      std::string parent = slash == 0 ? "/" : path.substr(0, slash);
      // A parent that is not there gives no watch; such a folder is found at the next rescan.
      inotify_add_watch(foldersFd_, parent.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    }
  }
  changed_ = std::move(changed);
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void MountWatcher::Stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    std::uint64_t one = 1;
    ssize_t written = write(wakeFd_, &one, sizeof one);
    (void)written;  // an eventfd write only fails on overflow, which one write cannot reach
    thread_.join();
  }
  if (tableFd_ >= 0) close(tableFd_);
  if (wakeFd_ >= 0) close(wakeFd_);
  if (foldersFd_ >= 0) close(foldersFd_);
  tableFd_ = wakeFd_ = foldersFd_ = -1;
}

void MountWatcher::Run() {
  while (!stopping_) {
    pollfd fds[3] = {{tableFd_, POLLPRI, 0}, {wakeFd_, POLLIN, 0}, {foldersFd_, POLLIN, 0}};
    int ready = poll(fds, foldersFd_ >= 0 ? 3 : 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (stopping_ || (fds[1].revents & POLLIN)) return;
    if (fds[0].revents & (POLLPRI | POLLERR)) {
      // Reading from the start acknowledges the change, so the next poll waits again.
      char buffer[4096];
      lseek(tableFd_, 0, SEEK_SET);
      while (read(tableFd_, buffer, sizeof buffer) > 0) {
      }
      lseek(tableFd_, 0, SEEK_SET);
      if (changed_) changed_();
    }
    if (foldersFd_ >= 0 && (fds[2].revents & POLLIN)) {
      alignas(inotify_event) char events[4096];
      while (read(foldersFd_, events, sizeof events) > 0) {
      }
      if (changed_) changed_();
    }
  }
}

}  // namespace platform
