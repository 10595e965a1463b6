/*
 * Takes a write lock on a file beneath the device's root without waiting, and keeps the descriptor
 * open for as long as it is held.
 */
#include "outside/trackvault/device_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace trackvault {

DeviceLock::State DeviceLock::Take(const DeviceRoot& root, const std::string& relative) {
  if (state_ == State::kHeld) return state_;
  fd_ = root.OpenFile(relative, O_RDWR | O_CREAT);
  if (!fd_) return state_ = State::kNoAccess;
  // The zeroed l_start and l_len cover the whole file, and F_OFD_SETLK requires l_pid to be zero.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd_.get(), F_OFD_SETLK, &lock) == 0) return state_ = State::kHeld;
  // Read before the descriptor is closed, which may change errno.
  const bool taken = errno == EAGAIN || errno == EACCES;
  fd_ = platform::UniqueFd();
  return state_ = taken ? State::kTaken : State::kNoAccess;
}

void DeviceLock::Release() {
  // Closing the last descriptor of the description lets the lock go.
  fd_ = platform::UniqueFd();
  state_ = State::kNone;
}

}  // namespace trackvault
