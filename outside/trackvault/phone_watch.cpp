#include "outside/trackvault/phone_watch.h"

#include <mutex>

#include "platform/product_log.h"

namespace trackvault {

namespace {

// Bound once, with the libraries kept loaded. Constant-initialised and trivially destroyed, so
// that it serves every phone until the medium and its phones are gone.
phonelist::MobileDeviceCalls calls;
phonelist::MobileDeviceCalls& Calls() { return calls; }
std::once_flag bindOnce;
bool bound = false;

std::mutex currentMutex;  // guards current
PhoneWatch* current = nullptr;

}  // namespace

PhoneWatch::PhoneWatch(Arrived arrived, Left left, Served served)
    : arrived_(std::move(arrived)), left_(std::move(left)), served_(std::move(served)) {}

PhoneWatch::~PhoneWatch() {
  if (subscription_) Calls().notificationUnsubscribe(subscription_);
  std::lock_guard lock(currentMutex);
  if (current == this) current = nullptr;
}

void PhoneWatch::Start() {
  std::call_once(bindOnce, [] { bound = Calls().Bind(); });
  if (!bound) return;
  {
    std::lock_guard lock(currentMutex);
    if (current) return;  // another medium of this process already follows the phones
    current = this;
  }
  if (std::int32_t code =
          Calls().notificationSubscribe(&PhoneWatch::OnNotification, 0, 0, 0, &subscription_)) {
    platform::ProductLog("Phones: device notifications could not be subscribed, code " +
                         std::to_string(code));
    subscription_ = nullptr;
  }
  // Without usbmuxd the library waits for it silently; the user is told instead.
  if (Calls().usbServiceCheck && Calls().usbServiceCheck() == kAmdServiceNotRunning) serviceMissing_ = true;
}

void PhoneWatch::OnNotification(AMDeviceNotificationInfo* info) {
  if (!info || !info->device) return;
  // The watch cannot go while its callback runs: unsubscribing waits for the callback.
  PhoneWatch* watch;
  {
    std::lock_guard lock(currentMutex);
    watch = current;
  }
  if (!watch) return;
  try {
    watch->Handle(info->device, info->message);
  } catch (...) {
    // Out of memory while a phone arrives: it is not listed, and the next announcement retries.
  }
}

void PhoneWatch::Handle(AMDeviceRef device, std::uint32_t message) {
  if (message == kDeviceDetached) {
    left_(device);
    return;
  }
  if (message != kDeviceAttached || served_(device)) return;
  auto phone = std::make_unique<PhoneDevice>(Calls(), device);
  if (!phone->Open()) return;
  arrived_(std::move(phone));
}

}  // namespace trackvault
