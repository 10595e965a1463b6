// The exports of handsetlink and its load-time binding of the mobile device library.

#include <memory>
#include <mutex>
#include <vector>

#include "handset/check_iphone_thread.h"
#include "handset/handset_base.h"
#include "handset/handset_clock.h"
#include "handset/handset_test_clock.h"
#include "handset/i_iphone_medium.h"
#include "handset/mobile_device_binding.h"

namespace {

// A host test's clock behind the library's clock interface.
class HookClock final : public SystemClock {
 public:
  explicit HookClock(const HandsetTestClock& hooks) : hooks_(hooks) {}
  std::int64_t NowSeconds() override { return hooks_.nowSeconds(hooks_.context); }
  void Sleep(std::chrono::milliseconds duration) override {
    hooks_.sleepMilliseconds(hooks_.context, static_cast<std::uint32_t>(duration.count()));
  }

 private:
  const HandsetTestClock hooks_;
};

// Clocks a test set stay alive until the library goes: a wait may still be using one.
// Defined before the binding below, so they are destroyed after it.
std::mutex hookClocksMutex;  // guards hookClocks
std::vector<std::unique_ptr<HookClock>> hookClocks;

// Bound when the library is loaded, before any export can be called; torn down when it is
// unloaded. A medium the host did not end is ended here, so no thread of ours outlives the
// library, and the subscription is given up, so the device library never calls into it.
struct LoadTimeBinding {
  LoadTimeBinding() { MobileDeviceBinding::Instance().Bind(); }
  ~LoadTimeBinding() {
    SetHandsetClock(nullptr);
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

__attribute__((visibility("default"))) void SetHandsetTestClock(const HandsetTestClock* clock) {
  if (!clock || !clock->nowSeconds || !clock->sleepMilliseconds) {
    SetHandsetClock(nullptr);
    return;
  }
  std::lock_guard lock(hookClocksMutex);
  hookClocks.push_back(std::make_unique<HookClock>(*clock));
  SetHandsetClock(hookClocks.back().get());
}

}  // extern "C"
