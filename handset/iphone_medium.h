#pragma once

#include <memory>
#include <mutex>

#include "handset/c_vector_pointer.h"
#include "handset/distributor.h"
#include "handset/i_iphone_medium.h"

class CCheckIPhoneThread;

// The medium: the listener list, the phones (owned) and the device watcher. The phone list
// is locked; events are sent without any lock held.
class IPhoneMedium final : public IIPhoneMedium {
 public:
  IPhoneMedium();
  ~IPhoneMedium();
  IPhoneMedium(const IPhoneMedium&) = delete;
  IPhoneMedium& operator=(const IPhoneMedium&) = delete;

  void AddListener(IPhoneListener* listener) override { listeners_.AddListener(listener); }
  void RemoveListener(IPhoneListener* listener) override { listeners_.RemoveListener(listener); }
  void Notify(std::int32_t kind, std::intptr_t a, std::intptr_t b) override { listeners_.Notify(kind, a, b); }
  void ClearListeners() override { listeners_.ClearListeners(); }
  void StartWatching() override;
  void StopWatching() override;
  std::uint32_t GetPhoneCount() override;
  IIPhone* GetPhone(std::uint32_t index) override;
  bool RemovePhoneAt(std::uint32_t index) override;
  bool RemovePhone(IIPhone* phone) override;
  void AddPhone(IIPhone* phone) override;
  void Destroy(std::uint32_t deleteFlag) override;

 private:
  Distributor listeners_;
  std::mutex phonesMutex_;  // guards phones_
  cVectorPointer<IIPhone> phones_{true};
  std::mutex watcherMutex_;  // guards watcher_; held while it starts and stops
  std::unique_ptr<CCheckIPhoneThread> watcher_;
};
