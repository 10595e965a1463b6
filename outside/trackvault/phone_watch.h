#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "outside/trackvault/phone_device.h"

namespace trackvault {

// Follows the phones attached over USB through the mobile device library's notifications, as
// handsetlink does: a phone that arrives is opened and handed to `arrived`; one that leaves is
// named to `left`. A phone that cannot be served (not paired) is not handed on; announced again
// once paired, it is taken then. One watch per process: the library's callback has no context.
class PhoneWatch {
 public:
  using Arrived = std::function<void(std::unique_ptr<PhoneDevice>)>;
  using Left = std::function<void(AMDeviceRef)>;
  // Called on the notification thread, with the phone not served yet.
  using Served = std::function<bool(AMDeviceRef)>;

  PhoneWatch(Arrived arrived, Left left, Served served);
  // Once it returns, no callback runs any more.
  ~PhoneWatch();
  PhoneWatch(const PhoneWatch&) = delete;
  PhoneWatch& operator=(const PhoneWatch&) = delete;

  // Binds the library and subscribes; without the library no phone is ever listed.
  void Start();
  // True once, when Start found the USB service (usbmuxd) not running: no phone can be seen.
  bool TakeServiceMissing() { return serviceMissing_.exchange(false); }

 private:
  static void OnNotification(AMDeviceNotificationInfo* info);
  void Handle(AMDeviceRef device, std::uint32_t message);

  Arrived arrived_;
  Left left_;
  Served served_;
  AMDeviceNotification* subscription_ = nullptr;
  std::atomic<bool> serviceMissing_{false};
};

}  // namespace trackvault
