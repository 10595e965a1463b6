#include "handset/iphone_medium.h"

#include "handset/check_iphone_thread.h"

IPhoneMedium::IPhoneMedium() = default;

IPhoneMedium::~IPhoneMedium() {
  StopWatching();
  std::vector<IIPhone*> left;
  {
    std::lock_guard lock(phonesMutex_);
    left = phones_.DetachAll();
  }
  for (IIPhone* phone : left) phones_.Dispose(phone);
}

void IPhoneMedium::Destroy(std::uint32_t deleteFlag) {
  if (deleteFlag)
    delete this;
  else
    this->~IPhoneMedium();
}

void IPhoneMedium::StartWatching() {
  std::lock_guard lock(watcherMutex_);
  if (!watcher_) watcher_ = std::make_unique<CCheckIPhoneThread>(this);
  if (watcher_->IsThreadAlive()) return;
  watcher_->Activate();
  watcher_->StartThread();
}

void IPhoneMedium::StopWatching() {
  std::unique_ptr<CCheckIPhoneThread> watcher;
  {
    std::lock_guard lock(watcherMutex_);
    watcher = std::move(watcher_);
  }
  // Destroying the watcher removes the current phone with events and closes the session.
  watcher.reset();
  std::vector<IIPhone*> left;
  {
    std::lock_guard lock(phonesMutex_);
    left = phones_.DetachAll();
  }
  for (IIPhone* phone : left) phones_.Dispose(phone);
}

std::uint32_t IPhoneMedium::GetPhoneCount() {
  std::lock_guard lock(phonesMutex_);
  return static_cast<std::uint32_t>(phones_.Size());
}

IIPhone* IPhoneMedium::GetPhone(std::uint32_t index) {
  std::lock_guard lock(phonesMutex_);
  return phones_.At(index);
}

bool IPhoneMedium::RemovePhoneAt(std::uint32_t index) {
  IIPhone* phone;
  {
    std::lock_guard lock(phonesMutex_);
    phone = phones_.At(index);
  }
  return phone ? RemovePhone(phone) : false;
}

bool IPhoneMedium::RemovePhone(IIPhone* phone) {
  Notify(PhoneRemoving, reinterpret_cast<std::intptr_t>(phone), 0);
  bool owned;
  {
    std::lock_guard lock(phonesMutex_);
    owned = phones_.Detach(phone);
  }
  // The host has let go of the phone once its event returned; Destroy waits for any call
  // into it still running on another thread.
  if (owned) phones_.Dispose(phone);
  Notify(PhoneRemoved, 0, 0);
  return true;
}

void IPhoneMedium::AddPhone(IIPhone* phone) {
  if (!phone) return;
  Notify(PhoneAdding, 0, 0);
  {
    std::lock_guard lock(phonesMutex_);
    phones_.Append(phone);
  }
  Notify(PhoneAdded, reinterpret_cast<std::intptr_t>(phone), 0);
}
