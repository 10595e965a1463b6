#pragma once

#include <cstdint>

#include "plug/mobile_device_api.h"

namespace phonelist {

// The functions of the mobile device library, bound by name from the library the registry names
// (the same keys handsetlink reads), and the support library's string function. A program that
// binds them keeps them until it ends: phones and their callbacks may outlive the caller.
struct MobileDeviceCalls {
  decltype(&::AMDeviceNotificationSubscribe) notificationSubscribe = nullptr;
  decltype(&::AMDeviceNotificationUnsubscribe) notificationUnsubscribe = nullptr;
  decltype(&::AMDeviceConnect) connect = nullptr;
  decltype(&::AMDeviceIsPaired) isPaired = nullptr;
  decltype(&::AMDeviceValidatePairing) validatePairing = nullptr;
  decltype(&::AMDeviceStartSession) startSession = nullptr;
  decltype(&::AMDeviceStartService) startService = nullptr;
  decltype(&::AMDeviceDisconnect) disconnect = nullptr;
  decltype(&::AMDeviceCopyValue) copyValue = nullptr;
  decltype(&::AMDeviceUsbServiceCheck) usbServiceCheck = nullptr;  // optional: null when absent
  decltype(&::AMDShutdownNotificationProxy) shutdownNotificationProxy = nullptr;
  decltype(&::AMDPostNotification) postNotification = nullptr;
  decltype(&::AFCConnectionOpen) connectionOpen = nullptr;
  decltype(&::AFCConnectionClose) connectionClose = nullptr;
  decltype(&::AFCDeviceInfoOpen) deviceInfoOpen = nullptr;
  decltype(&::AFCKeyValueRead) keyValueRead = nullptr;
  decltype(&::AFCKeyValueClose) keyValueClose = nullptr;
  decltype(&::AFCFileInfoOpen) fileInfoOpen = nullptr;
  decltype(&::AFCDirectoryOpen) directoryOpen = nullptr;
  decltype(&::AFCDirectoryRead) directoryRead = nullptr;
  decltype(&::AFCDirectoryClose) directoryClose = nullptr;
  decltype(&::AFCDirectoryCreate) directoryCreate = nullptr;
  decltype(&::AFCRemovePath) removePath = nullptr;
  decltype(&::AFCRenamePath) renamePath = nullptr;
  decltype(&::AFCFileRefOpen) fileOpen = nullptr;
  decltype(&::AFCFileRefRead) fileRead = nullptr;
  decltype(&::AFCFileRefWrite) fileWrite = nullptr;
  decltype(&::AFCFileRefClose) fileClose = nullptr;
  decltype(&::AFCFileRefLock) fileLock = nullptr;
  decltype(&::AFCFileRefUnlock) fileUnlock = nullptr;
  decltype(&::CFStringCreateWithCString) createString = nullptr;

  // Loads the libraries by full path and finds every function; false, with nothing bound, when
  // the registry names no library or one of the functions is missing.
  bool Bind();
  // A string naming a service or notification; null when it cannot be made.
  CFStringRef String(const char* text) const;
};

}  // namespace phonelist
