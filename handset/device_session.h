#pragma once

#include <cstdint>
#include <mutex>

#include "handset/mobile_device_binding.h"

// The handles of the one device being served, shared by the watcher, the phone's
// connection and the sync lock.
struct DeviceSession {
  AMDServiceConnection* afcService = nullptr;  // taken over by afcConnection once open
  AFCConnection* afcConnection = nullptr;
  AMDServiceConnection* notificationProxy = nullptr;
  AFCFileRef lockFile = 0;
  AMDeviceRef device = nullptr;
  bool deviceActive = false;
  std::int64_t syncStart = 0;
};

// The session and its lock. Only the device notification thread and the watcher's
// destructor, both under the watcher lock, open and close it; phone operations read handles
// under this lock and use them after it, which is safe because a phone is retired (no call
// running) before the session it uses is closed.
DeviceSession& Session();
std::mutex& SessionMutex();

// The AFC connection of the session, or null.
AFCConnection* SessionAfc();

// Shuts the notification proxy, closes the AFC connection, disconnects the device, then
// empties the session. Called with the session lock not held.
void CloseDeviceSession();
