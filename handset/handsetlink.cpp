// The exports of handsetlink and its load-time binding of the mobile device library.

#include "handset/check_iphone_thread.h"
#include "handset/handset_base.h"
#include "handset/handset_clock.h"
#include "handset/i_iphone_medium.h"
#include "handset/mobile_device_binding.h"

namespace {

// Bound when the library is loaded, before any export can be called; torn down when it is
// unloaded. A medium the host did not end is ended here, so no thread of ours outlives the
// library, and the subscription is given up, so the device library never calls into it.
struct LoadTimeBinding {
  LoadTimeBinding() { MobileDeviceBinding::Instance().Bind(); }
  ~LoadTimeBinding() {
    ShutdownIPhoneBase();
    CancelDeviceNotifications();
    MobileDeviceBinding::Instance().Unbind();
  }
};
LoadTimeBinding binding;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void Initialize_IPhoneBase() { InitializeIPhoneBase(); }

__attribute__((visibility("default"))) void Uninitialize_IPhoneBase() { UninitializeIPhoneBase(); }

__attribute__((visibility("default"))) IIPhoneMedium* GetIPhoneMedium() { return GetIPhoneMediumInstance(); }

}  // extern "C"
