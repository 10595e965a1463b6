/*
 * Keeps the set of attached devices and turns changes to it into numbered events, which one worker
 * thread hands to the callbacks. Callers change the state and queue events under mutex_, then may
 * sleep on changed_ until delivered_ reaches their event's number. The same condition variable
 * wakes the worker for new events and Unsubscribe when a callback ends, so it is signalled with
 * notify_all and its waits test a predicate.
 */
#include "outside/mobiledevice/notification_hub.h"

#include <algorithm>

struct AMDeviceNotification {
  AMDeviceNotificationCallback callback;
};

namespace mobiledevice {

NotificationHub& NotificationHub::Instance() {
  static auto* hub = new NotificationHub;
  return *hub;
}

AMDeviceNotification* NotificationHub::Subscribe(AMDeviceNotificationCallback callback) {
  if (!callback) return nullptr;
  std::lock_guard lock(mutex_);
  subscribers_.push_back(std::make_unique<AMDeviceNotification>(AMDeviceNotification{callback}));
  AMDeviceNotification* subscription = subscribers_.back().get();
  // Queued for this subscription alone, so that earlier subscribers do not hear of the same
  // devices again.
  for (AMDevice* device : attached_) Queue(device, kDeviceAttached, subscription);
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  return subscription;
}

bool NotificationHub::Unsubscribe(AMDeviceNotification* subscription) {
  std::unique_lock lock(mutex_);
  auto it = std::find_if(subscribers_.begin(), subscribers_.end(),
                         [&](const auto& entry) { return entry.get() == subscription; });
  if (it == subscribers_.end()) return false;
  // Inside a callback this runs on the worker itself, where waiting for calling_ to change would
  // never end.
  if (std::this_thread::get_id() != thread_.get_id())
    changed_.wait(lock, [&] { return calling_ != subscription; });
  // Searched again because the wait gives up mutex_: another thread may have changed the vector
  // meanwhile and left the first iterator stale.
  subscribers_.erase(std::find_if(subscribers_.begin(), subscribers_.end(),
                                  [&](const auto& entry) { return entry.get() == subscription; }));
  return true;
}

void NotificationHub::Attach(AMDevice* device, bool wait) {
  std::unique_lock lock(mutex_);
  if (!attached_.insert(device).second || subscribers_.empty()) return;  // new subscribers are told
  std::uint64_t sequence = Queue(device, kDeviceAttached, nullptr);
  if (wait) WaitDelivered(lock, sequence);
}

void NotificationHub::Detach(AMDevice* device, bool wait) {
  std::unique_lock lock(mutex_);
  if (!attached_.erase(device) || subscribers_.empty()) return;
  std::uint64_t sequence = Queue(device, kDeviceDetached, nullptr);
  if (wait) WaitDelivered(lock, sequence);
}

void NotificationHub::Paired(AMDevice* device, bool wait) {
  std::unique_lock lock(mutex_);
  if (!attached_.count(device) || subscribers_.empty()) return;
  std::uint64_t sequence = Queue(device, kDeviceAttached, nullptr);
  if (wait) WaitDelivered(lock, sequence);
}

bool NotificationHub::IsAttached(AMDevice* device) {
  std::lock_guard lock(mutex_);
  return attached_.count(device) != 0;
}

bool NotificationHub::HasSubscribers() {
  std::lock_guard lock(mutex_);
  return !subscribers_.empty();
}

std::uint64_t NotificationHub::Queue(AMDevice* device, std::uint32_t message, AMDeviceNotification* only) {
  queue_.push_back(Event{device, message, only, ++queued_});
  changed_.notify_all();
  return queued_;
}

void NotificationHub::WaitDelivered(std::unique_lock<std::mutex>& lock, std::uint64_t sequence) {
  if (!thread_.joinable() || std::this_thread::get_id() == thread_.get_id()) return;
  // The worker may be further on when the waiter wakes: one waiting for 3 may find delivered_ at
  // 5, hence >=.
  changed_.wait(lock, [&] { return delivered_ >= sequence; });
}

void NotificationHub::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queue_.empty(); });
    Event event = queue_.front();
    queue_.pop_front();
    std::vector<AMDeviceNotification*> targets;
    for (const auto& entry : subscribers_)
      if (!event.only || entry.get() == event.only) targets.push_back(entry.get());
    for (AMDeviceNotification* target : targets) {
      // The subscriber may have left while an earlier one was called back.
      if (std::none_of(subscribers_.begin(), subscribers_.end(),
                       [&](const auto& entry) { return entry.get() == target; }))
        continue;
      calling_ = target;
      // Copied under the lock, since the callback may unsubscribe itself and so free target. The
      // mutex is not recursive, so it must be released before a callback that may call the hub.
      AMDeviceNotificationCallback callback = target->callback;
      lock.unlock();
      AMDeviceNotificationInfo info{event.device, event.message};
      callback(&info);
      lock.lock();
      calling_ = nullptr;
      changed_.notify_all();
    }
    // Advanced even if no target was left, or a waiter for this event would sleep on.
    delivered_ = event.sequence;
    changed_.notify_all();
  }
}

}  // namespace mobiledevice
