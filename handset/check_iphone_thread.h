#pragma once

#include <cstdint>
#include <mutex>
#include <thread>

#include "handset/base_thread.h"
#include "handset/mobile_device_binding.h"

class IPhoneMedium;
class IPhone;
class CAmdConnection;

// The device watcher: subscribes to device notifications once per process, then idles
// until it is destroyed. The notification callback connects to an attached device, builds
// its phone and adds it to the medium, and removes it again when that device leaves.
// One device is served at a time.
class CCheckIPhoneThread : public CBaseThread {
 public:
  explicit CCheckIPhoneThread(IPhoneMedium* medium);
  // Removes the current phone with its events, closes the device session and ends the thread.
  ~CCheckIPhoneThread() override;

  std::int32_t Execute() override;
  // Makes this the watcher that notifications reach, before its thread starts, so that a
  // device arriving right after StartWatching is not missed.
  void Activate();

  // Apple's callback, on the thread the device library calls it on.
  static void OnDeviceNotification(AMDeviceNotificationInfo* info);

 private:
  void DeviceAttached(AMDeviceRef device);
  void DeviceDetached(AMDeviceRef device);
  void BuildPhone();
  void DropCurrentPhone();
  // An unpaired phone: the not-paired message shows once the user had time to answer on the
  // phone, unless the phone is paired or unplugged first.
  void AwaitPairing(AMDeviceRef device);
  void EndPairingWait(AMDeviceRef device);
  void WaitForPairing(AMDeviceRef device, std::uint64_t generation);

  IPhoneMedium* const medium_;                   // not owned
  IPhone* currentPhone_ = nullptr;               // owned by the medium
  CAmdConnection* currentConnection_ = nullptr;  // owned by the phone
  std::mutex pairingMutex_;                      // guards the two below
  AMDeviceRef awaitingPairing_ = nullptr;        // the unpaired device being waited for
  std::uint64_t pairingGeneration_ = 0;          // a new wait or the end makes older waits stop
  std::thread pairingWaiter_;                    // touched on the notification thread and at the end
};

// Subscribes to device notifications when the library is bound and no subscription was
// made yet: once per process. Returns whether they are subscribed.
bool SubscribeDeviceNotifications();
bool DeviceNotificationsSubscribed();
// Gives the subscription up before the device library is unloaded, so it never calls
// into a library that is gone.
void CancelDeviceNotifications();

inline constexpr char kErrorCaption[] = "Error";
extern const char kServiceFailedMessage[];
extern const char kNotPairedMessage[];
extern const char kUsbServiceMissingMessage[];
extern const char kPairingResetMessage[];
extern const char kPhoneLockedMessage[];
extern const char kFileServiceFailedMessage[];
