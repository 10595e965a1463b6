#pragma once

#include <string>

#include "outside/trackvault/device_root.h"

namespace trackvault {

// One writer per device: a lock on our lock file in the device's iTunes folder, held by this
// program for as long as it may change the device. It is an open file description lock, so a
// second program (or a second load of the same device) is refused, and the kernel lets it go
// when the program ends, however it ends.
class DeviceLock {
 public:
  enum class State {
    kNone,      // not taken yet, or let go
    kHeld,      // this program holds it
    kTaken,     // another holds it
    kNoAccess,  // the lock file could not be opened or made (a read-only device)
  };

  // `relative`: the lock file below the device's root.
  State Take(const DeviceRoot& root, const std::string& relative);
  void Release();
  State state() const { return state_; }
  bool held() const { return state_ == State::kHeld; }

 private:
  platform::UniqueFd fd_;
  State state_ = State::kNone;
};

}  // namespace trackvault
