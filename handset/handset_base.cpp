#include "handset/handset_base.h"

#include <mutex>

#include "handset/iphone_medium.h"

namespace {
std::mutex mediumMutex;  // guards medium
IPhoneMedium* medium = nullptr;
}  // namespace

void InitializeIPhoneBase() {
  std::lock_guard lock(mediumMutex);
  if (medium) return;
  medium = new IPhoneMedium;
  medium->StartWatching();
}

void UninitializeIPhoneBase() {
  IPhoneMedium* ending;
  {
    std::lock_guard lock(mediumMutex);
    ending = medium;
    medium = nullptr;
  }
  if (!ending) return;
  // Outside the lock: the removal events reach listeners, which may ask for the medium.
  ending->StopWatching();
  ending->Destroy(1);
}

IIPhoneMedium* GetIPhoneMediumInstance() {
  InitializeIPhoneBase();
  std::lock_guard lock(mediumMutex);
  return medium;
}

void ShutdownIPhoneBase() {
  {
    std::lock_guard lock(mediumMutex);
    if (medium) medium->ClearListeners();
  }
  UninitializeIPhoneBase();
}
