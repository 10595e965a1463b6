// The library's exports: one medium per process, made by Initialize_TrackVault.

#include "plug/track_vault.h"

#include <memory>
#include <mutex>

#include "outside/trackvault/event_hub.h"
#include "outside/trackvault/text_out.h"
#include "outside/trackvault/vault_medium.h"

namespace {

std::mutex mediumMutex;  // guards medium
std::unique_ptr<trackvault::VaultMedium> medium;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void Initialize_TrackVault() {
  std::lock_guard lock(mediumMutex);
  // A second call finds the medium in place and changes nothing, so the host may call this more
  // than once.
  if (medium) return;
  try {
    medium = std::make_unique<trackvault::VaultMedium>();
    medium->Start();
  } catch (...) {
    // If Start throws, the half-started medium is dropped, so GetIPodMedium2 returns null and a
    // later call can try again.
    medium.reset();
  }
}

__attribute__((visibility("default"))) void Uninitialize_TrackVault() {
  std::unique_ptr<trackvault::VaultMedium> ending;
  {
    std::lock_guard lock(mediumMutex);
    // Moving the medium out under the lock and destroying it after the block keeps mediumMutex
    // free while the destructor runs.
    ending = std::move(medium);
  }
  ending.reset();
  // Events are shut down last, when the medium that could still raise them is gone.
  trackvault::ShutDownEvents();
}

__attribute__((visibility("default"))) IPodMedium* GetIPodMedium2() {
  std::lock_guard lock(mediumMutex);
  // The pointer is borrowed: the medium stays owned here and dies with Uninitialize_TrackVault.
  return medium.get();
}

__attribute__((visibility("default"))) void SetEventDispatcher_TrackVault(TrackVaultDispatchFn dispatch,
                                                                          void* context) {
  trackvault::SetDispatcher(dispatch, context);
}

__attribute__((visibility("default"))) void RescanDevices_TrackVault() {
  std::lock_guard lock(mediumMutex);
  if (medium) {
    try {
      medium->Rescan();
    } catch (...) {
    }
  }
}

__attribute__((visibility("default"))) bool TakeDeviceMessage_TrackVault(IPodDevice* device, char16_t* buffer,
                                                                         std::uint32_t capacity) {
  std::u16string message;
  {
    std::lock_guard lock(mediumMutex);
    if (medium) {
      try {
        message = medium->TakeDeviceMessage(device);
      } catch (...) {
      }
    }
  }
  // With no medium, or after an exception, the message is still empty and the result is false.
  trackvault::CopyOut(message, buffer, capacity);
  return !message.empty();
}

}  // extern "C"
