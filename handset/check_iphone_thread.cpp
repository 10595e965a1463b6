#include "handset/check_iphone_thread.h"

#include <chrono>
#include <memory>

#include "handset/amd_connection.h"
#include "handset/device_log.h"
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

// Our texts: the steps of an attach that fail for a reason the user can mend.
const char kUsbServiceMissingMessage[] = "The iPhone service (usbmuxd) is not running.";
const char kPairingResetMessage[] =
    "The iPhone does not trust this computer any more.\n\n"
    "Unplug the iPhone, plug it in again, unlock it and answer \"Trust\" on the iPhone.";
const char kPhoneLockedMessage[] =
    "The iPhone is locked with its passcode.\n\nUnlock the iPhone, then unplug it and plug it in again.";
const char kFileServiceFailedMessage[] =
    "The iPhone's file service could not be started.\n\n"
    "Unplug the iPhone and plug it in again. If this happens again, restart the iPhone.";

namespace {

constexpr std::chrono::milliseconds kWatchStep{700};
// On a first plug-in usbmuxd pairs and the phone asks the user whether to trust this computer;
// the not-paired message waits this long for the answer.
constexpr std::int64_t kPairingAnswerSeconds = 30;
constexpr std::chrono::milliseconds kPairingPollStep{250};
constexpr std::chrono::milliseconds kProxyRetryPause{200};

// Serialises device notifications with the watcher's start and end; guards the values below.
// Constant-initialised, like the values, so it is usable while the library is unloaded.
std::mutex watcherMutex;
CCheckIPhoneThread* currentWatcher = nullptr;
bool subscribePending = true;
AMDeviceNotification* subscription = nullptr;

// Refusals of a session that come from the pairing: the phone no longer knows this computer's
// record, or the session's TLS handshake with it failed.
bool IsPairingRefusal(std::int32_t result) {
  return result == kAmdInvalidHostId || result == kAmdMissingHostId || result == kAmdInvalidPairRecord ||
         result == kAmdMissingPairRecord || result == kAmdSslError;
}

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
  {
    std::lock_guard lock(watcherMutex);
    if (currentWatcher == this) currentWatcher = nullptr;
    DropCurrentPhone();
    CloseDeviceSession();
  }
  // No notification reaches this watcher any more, so no new wait starts.
  {
    std::lock_guard lock(pairingMutex_);
    awaitingPairing_ = nullptr;
    ++pairingGeneration_;
  }
  if (pairingWaiter_.joinable()) pairingWaiter_.join();
}

void CCheckIPhoneThread::Activate() {
  std::lock_guard lock(watcherMutex);
  currentWatcher = this;
}

std::int32_t CCheckIPhoneThread::Execute() {
  Activate();
  if (!SubscribeDeviceNotifications()) {
    LogHandsetFailure("AMDeviceNotificationSubscribe: no device notifications");
    ShowErrorBox(kErrorCaption, kServiceFailedMessage);
  } else if (DeviceCallFailed(mobile_device::AMDeviceUsbServiceCheck(), "AMDeviceUsbServiceCheck")) {
    ShowErrorBox(kErrorCaption, kUsbServiceMissingMessage);
  }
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
  if (DeviceCallFailed(mobile_device::AMDeviceConnect(device), "AMDeviceConnect")) return;
  {
    std::lock_guard lock(SessionMutex());
    Session().device = device;
    Session().deviceActive = false;
  }
  // A step that fails closes what the attach opened so far.
  if (!mobile_device::AMDeviceIsPaired(device)) {
    LogHandsetFailure("AMDeviceIsPaired: not paired with this computer; waiting for the answer on the phone");
    CloseDeviceSession();
    AwaitPairing(device);
    return;
  }
  EndPairingWait(device);
  std::int32_t result = mobile_device::AMDeviceValidatePairing(device);
  if (!DeviceCallFailed(result, "AMDeviceValidatePairing"))
    DeviceCallFailed(result = mobile_device::AMDeviceStartSession(device), "AMDeviceStartSession");
  if (result != 0) {
    CloseDeviceSession();
    if (IsPairingRefusal(result)) ShowErrorBox(kErrorCaption, kPairingResetMessage);
    if (result == kAmdPasswordProtected) ShowErrorBox(kErrorCaption, kPhoneLockedMessage);
    return;
  }
  AMDServiceConnection* afcService = nullptr;
  result = mobile_device::AMDeviceStartService(
      device, mobile_device::CreateCFString(kAfcServiceName, kCFStringEncodingASCII), &afcService, 0);
  if (DeviceCallFailed(result, std::string("AMDeviceStartService ") + kAfcServiceName) || !afcService) {
    if (result == 0)
      LogHandsetFailure(std::string("AMDeviceStartService ") + kAfcServiceName + ": no service");
    CloseDeviceSession();
    ShowErrorBox(kErrorCaption,
                 result == kAmdPasswordProtected ? kPhoneLockedMessage : kFileServiceFailedMessage);
    return;
  }
  AFCConnection* afc = nullptr;
  result = mobile_device::AFCConnectionOpen(afcService, 0, &afc);
  if (DeviceCallFailed(result, "AFCConnectionOpen") || !afc) {
    if (result == 0) LogHandsetFailure("AFCConnectionOpen: no connection");
    CloseDeviceSession();
    ShowErrorBox(kErrorCaption, kFileServiceFailedMessage);
    return;
  }
  {
    std::lock_guard lock(SessionMutex());
    Session().afcService = afcService;
    Session().afcConnection = afc;
  }
  CFStringRef proxyName = mobile_device::CreateCFString(kNotificationProxyServiceName, kCFStringEncodingUTF8);
  AMDServiceConnection* proxy = nullptr;
  const std::string proxyCall = std::string("AMDeviceStartService ") + kNotificationProxyServiceName;
  if (DeviceCallFailed(mobile_device::AMDeviceStartService(device, proxyName, &proxy, 0), proxyCall) ||
      !proxy) {
    CurrentClock().Sleep(kProxyRetryPause);
    proxy = nullptr;
    if (DeviceCallFailed(mobile_device::AMDeviceStartService(device, proxyName, &proxy, 0), proxyCall)) {
      LogHandsetFailure("the phone is used without its notification proxy: no sync lock");
      proxy = nullptr;
    }
  }
  {
    std::lock_guard lock(SessionMutex());
    Session().notificationProxy = proxy;
    Session().deviceActive = true;
  }
  BuildPhone();
}

void CCheckIPhoneThread::DeviceDetached(AMDeviceRef device) {
  EndPairingWait(device);
  {
    std::lock_guard lock(SessionMutex());
    // A device other than the one served (an ignored second one) leaves the phone alone.
    if (device != Session().device) return;
    Session().deviceActive = false;
  }
  DropCurrentPhone();
  CloseDeviceSession();
}

void CCheckIPhoneThread::AwaitPairing(AMDeviceRef device) {
  std::uint64_t generation;
  {
    std::lock_guard lock(pairingMutex_);
    awaitingPairing_ = device;
    generation = ++pairingGeneration_;
  }
  // An earlier wait ends at its next step, having seen the new generation.
  if (pairingWaiter_.joinable()) pairingWaiter_.join();
  pairingWaiter_ = std::thread([this, device, generation] { WaitForPairing(device, generation); });
}

void CCheckIPhoneThread::EndPairingWait(AMDeviceRef device) {
  std::lock_guard lock(pairingMutex_);
  if (awaitingPairing_ == device) awaitingPairing_ = nullptr;
}

void CCheckIPhoneThread::WaitForPairing(AMDeviceRef device, std::uint64_t generation) {
  HandsetClock& clock = CurrentClock();
  const std::int64_t deadline = clock.NowSeconds() + kPairingAnswerSeconds;
  auto waiting = [&] {
    std::lock_guard lock(pairingMutex_);
    return pairingGeneration_ == generation && awaitingPairing_ == device;
  };
  while (waiting() && clock.NowSeconds() < deadline) clock.Sleep(kPairingPollStep);
  {
    std::lock_guard lock(pairingMutex_);
    if (pairingGeneration_ != generation || awaitingPairing_ != device) return;  // paired, unplugged or ended
    awaitingPairing_ = nullptr;
  }
  LogHandsetFailure("the phone was not paired within " + std::to_string(kPairingAnswerSeconds) + " s");
  ShowErrorBox(kErrorCaption, kNotPairedMessage);
}

void CCheckIPhoneThread::BuildPhone() {
  if (!medium_) return;
  auto connection = std::make_unique<CAmdConnection>();
  connection->ReadDeviceSpace();
  if (connection->errorCode() != 0) return;
  connection->PrepareDevice();
  if (connection->errorCode() != 0) {
    LogHandsetFailure("preparing the phone failed: " + std::to_string(connection->errorCode()));
    return;
  }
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
