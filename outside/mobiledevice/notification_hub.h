#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "plug/mobile_device_api.h"

namespace mobiledevice {

// Delivers device arrivals and departures to the subscribers, in order, on a thread of its
// own (never on a caller's thread). A new subscriber first hears of the devices already
// attached.
class NotificationHub {
 public:
  // Made once and never destroyed: its thread runs until the process ends.
  static NotificationHub& Instance();

  AMDeviceNotification* Subscribe(AMDeviceNotificationCallback callback);
  // Returns once the subscriber's callback is no longer running on another thread.
  bool Unsubscribe(AMDeviceNotification* subscription);
  // Waits until the subscribers have been told, unless called from a callback.
  void Attach(AMDevice* device, bool wait);
  void Detach(AMDevice* device, bool wait);
  // An attached device was paired: announced as attached once more.
  void Paired(AMDevice* device, bool wait);
  bool IsAttached(AMDevice* device);
  bool HasSubscribers();

 private:
  NotificationHub() = default;
  struct Event {
    AMDevice* device;
    std::uint32_t message;
    AMDeviceNotification* only;  // null: every subscriber
    std::uint64_t sequence;
  };
  std::uint64_t Queue(AMDevice* device, std::uint32_t message, AMDeviceNotification* only);
  void WaitDelivered(std::unique_lock<std::mutex>& lock, std::uint64_t sequence);
  void Run();

  std::mutex mutex_;  // guards every field below
  std::condition_variable changed_;
  std::vector<std::unique_ptr<AMDeviceNotification>> subscribers_;
  std::set<AMDevice*> attached_;
  std::deque<Event> queue_;
  std::uint64_t queued_ = 0;
  std::uint64_t delivered_ = 0;
  AMDeviceNotification* calling_ = nullptr;  // the subscriber being called back
  std::thread thread_;
};

}  // namespace mobiledevice
