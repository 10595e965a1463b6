#include "handset/device_session.h"

DeviceSession& Session() {
  static DeviceSession session;
  return session;
}

std::mutex& SessionMutex() {
  static std::mutex mutex;
  return mutex;
}

mobile_device::AfcConnection* SessionAfc() {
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
