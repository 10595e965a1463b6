#include "handset/check_iphone_thread.h"

#include <chrono>
#include <memory>

#include "handset/amd_connection.h"
#include "handset/device_session.h"
#include "handset/error_box.h"
#include "handset/handset_clock.h"
#include "handset/iphone.h"
#include "handset/iphone_medium.h"
#include "plug/mobile_device_names.h"

const char kServiceFailedMessage[] =
    "Could not connect to iTunes Service and recognize your iPhone!\n\nYou could try the following:\n"
    "  * close this application and detach your iPhone from the computer\n  * start iTunes\n"
    "  * connect the iPhone\n"
    "  * after it shows up in iTunes, exit iTunes (no need to sync or transfer anything)\n"
    "  * restart this application.\n";
const char kNotPairedMessage[] =
    "Could not be initialize the connection to your iPhone/iTouch!\n\n"
    "Reason: The device is not 'paired' with this computer.\n\n"
    "You may get this error if you try to connect to\na device that has never been attached to iTunes on "
    "this computer.\n\nPlease try the following:\n"
    "  * close this application and detach your device from the computer\n  * start iTunes\n"
    "  * connect the device\n"
    "  * after it shows up in iTunes, exit iTunes (no need to sync or transfer anything)\n"
    "  * restart this application.\n\n"
    "Sorry for this inconvenience, it is caused by Apple's technical restrictions...";

namespace {

constexpr std::chrono::milliseconds kWatchStep{700};
constexpr std::chrono::milliseconds kProxyRetryPause{200};

// Serialises device notifications with the watcher's start and end; guards the values below.
// Constant-initialised, like the values, so it is usable while the library is unloaded.
std::mutex watcherMutex;
CCheckIPhoneThread* currentWatcher = nullptr;
bool subscribePending = true;
AMDeviceNotification* subscription = nullptr;

}  // namespace

bool SubscribeDeviceNotifications() {
  std::lock_guard lock(watcherMutex);
  if (!LibraryBound() || !subscribePending) return !subscribePending;
  AMDeviceNotification* handle = nullptr;
  if (mobile_device::AMDeviceNotificationSubscribe(&CCheckIPhoneThread::OnDeviceNotification, 0, 0, 0,
                                                   &handle) == 0) {
    subscribePending = false;
    subscription = handle;
  }
  return !subscribePending;
}

bool DeviceNotificationsSubscribed() {
  std::lock_guard lock(watcherMutex);
  return !subscribePending;
}

void CancelDeviceNotifications() {
  AMDeviceNotification* handle;
  {
    std::lock_guard lock(watcherMutex);
    handle = subscription;
    subscription = nullptr;
    subscribePending = true;
  }
  // Outside the lock: the library waits for a callback in progress, which takes the lock.
  if (handle) mobile_device::AMDeviceNotificationUnsubscribe(handle);
}

CCheckIPhoneThread::CCheckIPhoneThread(IPhoneMedium* medium) : medium_(medium) {}

CCheckIPhoneThread::~CCheckIPhoneThread() {
  StopAndJoin();
  std::lock_guard lock(watcherMutex);
  if (currentWatcher == this) currentWatcher = nullptr;
  DropCurrentPhone();
  CloseDeviceSession();
}

void CCheckIPhoneThread::Activate() {
  std::lock_guard lock(watcherMutex);
  currentWatcher = this;
}

std::int32_t CCheckIPhoneThread::Execute() {
  Activate();
  if (!SubscribeDeviceNotifications()) ShowErrorBox(kErrorCaption, kServiceFailedMessage);
  while (!ShouldStop(0)) CurrentClock().IdleStep(stopSignal(), kWatchStep);
  std::lock_guard lock(watcherMutex);
  if (currentWatcher == this) currentWatcher = nullptr;
  return 0;
}

void CCheckIPhoneThread::OnDeviceNotification(AMDeviceNotificationInfo* info) {
  if (!info) return;
  std::lock_guard lock(watcherMutex);
  if (!currentWatcher) return;
  if (info->message == kDeviceAttached) currentWatcher->DeviceAttached(info->device);
  if (info->message == kDeviceDetached) currentWatcher->DeviceDetached(info->device);
}

void CCheckIPhoneThread::DeviceAttached(AMDeviceRef device) {
  {
    std::lock_guard lock(SessionMutex());
    if (Session().deviceActive) return;  // one device at a time
  }
  if (mobile_device::AMDeviceConnect(device) != 0) return;
  {
    std::lock_guard lock(SessionMutex());
    Session().device = device;
    Session().deviceActive = false;
  }
  // A step that fails closes what the attach opened so far.
  if (!mobile_device::AMDeviceIsPaired(device)) {
    CloseDeviceSession();
    ShowErrorBox(kErrorCaption, kNotPairedMessage);
    return;
  }
  if (mobile_device::AMDeviceValidatePairing(device) != 0 ||
      mobile_device::AMDeviceStartSession(device) != 0) {
    CloseDeviceSession();
    return;
  }
  AMDServiceConnection* afcService = nullptr;
  if (mobile_device::AMDeviceStartService(
          device, mobile_device::CreateCFString(kAfcServiceName, kCFStringEncodingASCII), &afcService, 0) !=
          0 ||
      !afcService) {
    CloseDeviceSession();
    return;
  }
  AFCConnection* afc = nullptr;
  if (mobile_device::AFCConnectionOpen(afcService, 0, &afc) != 0 || !afc) {
    CloseDeviceSession();
    return;
  }
  {
    std::lock_guard lock(SessionMutex());
    Session().afcService = afcService;
    Session().afcConnection = afc;
  }
  CFStringRef proxyName = mobile_device::CreateCFString(kNotificationProxyServiceName, kCFStringEncodingUTF8);
  AMDServiceConnection* proxy = nullptr;
  if (mobile_device::AMDeviceStartService(device, proxyName, &proxy, 0) != 0 || !proxy) {
    CurrentClock().Sleep(kProxyRetryPause);
    proxy = nullptr;
    if (mobile_device::AMDeviceStartService(device, proxyName, &proxy, 0) != 0) proxy = nullptr;
  }
  {
    std::lock_guard lock(SessionMutex());
    Session().notificationProxy = proxy;
    Session().deviceActive = true;
  }
  BuildPhone();
}

void CCheckIPhoneThread::DeviceDetached(AMDeviceRef device) {
  {
    std::lock_guard lock(SessionMutex());
    // A device other than the one served (an ignored second one) leaves the phone alone.
    if (device != Session().device) return;
    Session().deviceActive = false;
  }
  DropCurrentPhone();
  CloseDeviceSession();
}

void CCheckIPhoneThread::BuildPhone() {
  if (!medium_) return;
  auto connection = std::make_unique<CAmdConnection>();
  connection->ReadDeviceSpace();
  if (connection->errorCode() != 0) return;
  connection->PrepareDevice();
  if (connection->errorCode() != 0) return;
  currentConnection_ = connection.get();
  currentPhone_ = new IPhone(std::move(connection));
  medium_->AddPhone(currentPhone_);
}

void CCheckIPhoneThread::DropCurrentPhone() {
  if (!medium_ || !currentPhone_ || !currentConnection_) return;
  IPhone* phone = currentPhone_;
  currentPhone_ = nullptr;
  currentConnection_ = nullptr;
  medium_->RemovePhone(phone);
}
