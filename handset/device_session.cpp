#include "handset/device_session.h"

namespace {
// Constant-initialised and trivially destroyed: usable until the library is gone.
DeviceSession session;
std::mutex sessionMutex;
}  // namespace

DeviceSession& Session() { return session; }

std::mutex& SessionMutex() { return sessionMutex; }

AFCConnection* SessionAfc() {
  std::lock_guard lock(SessionMutex());
  return Session().afcConnection;
}

void CloseDeviceSession() {
  DeviceSession closing;
  {
    std::lock_guard lock(SessionMutex());
    closing = Session();
    Session() = DeviceSession{};
  }
  if (closing.notificationProxy) mobile_device::AMDShutdownNotificationProxy(closing.notificationProxy);
  if (closing.afcConnection) mobile_device::AFCConnectionClose(closing.afcConnection);
  if (closing.device) mobile_device::AMDeviceDisconnect(closing.device);
}
