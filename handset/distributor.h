#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "handset/i_iphone_medium.h"

// The medium's listener list. Events arrive on the device notification thread while the
// host adds and removes listeners on its own, so the list is locked and listeners are
// called over a copy, never under the lock; a removed listener is not called again, and
// RemoveListener waits until a call into it on another thread has returned.
class Distributor : public IDistributor {
 public:
  Distributor() = default;
  ~Distributor();
  Distributor(const Distributor&) = delete;
  Distributor& operator=(const Distributor&) = delete;

  void AddListener(IPhoneListener* listener) override;
  void RemoveListener(IPhoneListener* listener) override;
  void Notify(std::int32_t kind, std::intptr_t a, std::intptr_t b) override;
  void ClearListeners() override;

 private:
  bool Registered(IPhoneListener* listener) const;
  bool CalledElsewhere(IPhoneListener* listener) const;

  mutable std::mutex mutex_;  // guards listeners_ and calling_
  std::condition_variable callEnded_;
  std::vector<IPhoneListener*> listeners_;                   // insertion order, not owned
  std::multimap<std::thread::id, IPhoneListener*> calling_;  // listeners being called, by thread
};
