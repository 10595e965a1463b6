#include "platform/mount_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

bool MountWatcher::Start(const std::string& tablePath, std::function<void()> changed) {
  Stop();
  tableFd_ = open(tablePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (tableFd_ < 0) return false;
  wakeFd_ = eventfd(0, EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    close(tableFd_);
    tableFd_ = -1;
    return false;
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
  tableFd_ = wakeFd_ = -1;
}

void MountWatcher::Run() {
  while (!stopping_) {
    pollfd fds[2] = {{tableFd_, POLLPRI, 0}, {wakeFd_, POLLIN, 0}};
    int ready = poll(fds, 2, -1);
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
  }
}

}  // namespace platform
