#include "handset/distributor.h"

#include <algorithm>

Distributor::~Distributor() { ClearListeners(); }

void Distributor::AddListener(IPhoneListener* listener) {
  std::lock_guard lock(mutex_);
  if (!listener || Registered(listener)) return;
  listeners_.push_back(listener);
}

void Distributor::RemoveListener(IPhoneListener* listener) {
  std::unique_lock lock(mutex_);
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it == listeners_.end()) return;
  listeners_.erase(it);
  callEnded_.wait(lock, [&] { return !CalledElsewhere(listener); });
}

void Distributor::Notify(std::int32_t kind, std::intptr_t a, std::intptr_t b) {
  std::unique_lock lock(mutex_);
  std::vector<IPhoneListener*> copy = listeners_;
  const std::thread::id self = std::this_thread::get_id();
  for (IPhoneListener* listener : copy) {
    if (!Registered(listener)) continue;  // removed while an earlier one was called
    auto entry = calling_.emplace(self, listener);
    lock.unlock();
    listener->OnPhoneEvent(kind, a, b);
    lock.lock();
    calling_.erase(entry);
    callEnded_.notify_all();
  }
}

void Distributor::ClearListeners() {
  std::unique_lock lock(mutex_);
  std::vector<IPhoneListener*> removed;
  removed.swap(listeners_);
  callEnded_.wait(lock, [&] {
    return std::none_of(removed.begin(), removed.end(),
                        [&](IPhoneListener* l) { return CalledElsewhere(l); });
  });
}

bool Distributor::Registered(IPhoneListener* listener) const {
  return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

bool Distributor::CalledElsewhere(IPhoneListener* listener) const {
  const std::thread::id self = std::this_thread::get_id();
  for (const auto& [thread, called] : calling_)
    if (called == listener && thread != self) return true;
  return false;
}
