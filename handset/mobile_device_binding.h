#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "plug/mobile_device_api.h"

// The mobile device library, found through the registry and loaded by full path once, and
// one callable per function of it that handsetlink uses, typed by the declarations of
// plug/mobile_device_api.h. Each looks its export up at every call and returns a fixed failure
// value when the library or the export is missing, so handsetlink runs (and never sees a phone)
// without the library.
namespace mobile_device {

// Results when a function cannot be called; callers treat every non-zero value as failure.
inline constexpr std::int32_t kUnbound = 4107;
inline constexpr std::int32_t kAfcConnectionOpenUnbound = 3;

// The export `name` of the bound device library, or null.
void* FindExport(const char* name);

// A device function called through the export of its name, with the contract's signature
// `Fn`; `unbound` when the library or the export is missing.
template <class Fn>
class Export;
template <class... Args>
class Export<std::int32_t (*)(Args...)> {
 public:
  constexpr Export(const char* name, std::int32_t unbound) : name_(name), unbound_(unbound) {}
  std::int32_t operator()(Args... args) const {
    auto function = reinterpret_cast<std::int32_t (*)(Args...)>(FindExport(name_));
    return function ? function(args...) : unbound_;
  }

 private:
  const char* name_;
  std::int32_t unbound_;
};

inline constexpr Export<decltype(&::AMDeviceNotificationSubscribe)> AMDeviceNotificationSubscribe{
    "AMDeviceNotificationSubscribe", kUnbound};
inline constexpr Export<decltype(&::AMDeviceNotificationUnsubscribe)> AMDeviceNotificationUnsubscribe{
    "AMDeviceNotificationUnsubscribe", kUnbound};
inline constexpr Export<decltype(&::AMDeviceConnect)> AMDeviceConnect{"AMDeviceConnect", kUnbound};
// 0 (not paired) when unbound.
inline constexpr Export<decltype(&::AMDeviceIsPaired)> AMDeviceIsPaired{"AMDeviceIsPaired", 0};
inline constexpr Export<decltype(&::AMDeviceValidatePairing)> AMDeviceValidatePairing{
    "AMDeviceValidatePairing", kUnbound};
inline constexpr Export<decltype(&::AMDeviceStartSession)> AMDeviceStartSession{"AMDeviceStartSession",
                                                                                kUnbound};
inline constexpr Export<decltype(&::AMDeviceStartService)> AMDeviceStartService{"AMDeviceStartService",
                                                                                kUnbound};
inline constexpr Export<decltype(&::AMDeviceDisconnect)> AMDeviceDisconnect{"AMDeviceDisconnect", kUnbound};
// 0 (nothing to report) when unbound: a missing library is reported by the subscription.
inline constexpr Export<decltype(&::AMDeviceUsbServiceCheck)> AMDeviceUsbServiceCheck{
    "AMDeviceUsbServiceCheck", 0};
inline constexpr Export<decltype(&::AMDShutdownNotificationProxy)> AMDShutdownNotificationProxy{
    "AMDShutdownNotificationProxy", kUnbound};
inline constexpr Export<decltype(&::AMDPostNotification)> AMDPostNotification{"AMDPostNotification",
                                                                              kUnbound};
inline constexpr Export<decltype(&::AFCConnectionOpen)> AFCConnectionOpen{"AFCConnectionOpen",
                                                                          kAfcConnectionOpenUnbound};
inline constexpr Export<decltype(&::AFCConnectionClose)> AFCConnectionClose{"AFCConnectionClose", kUnbound};
inline constexpr Export<decltype(&::AFCDeviceInfoOpen)> AFCDeviceInfoOpen{"AFCDeviceInfoOpen", kUnbound};
inline constexpr Export<decltype(&::AFCKeyValueRead)> AFCKeyValueRead{"AFCKeyValueRead", kUnbound};
inline constexpr Export<decltype(&::AFCKeyValueClose)> AFCKeyValueClose{"AFCKeyValueClose", kUnbound};
inline constexpr Export<decltype(&::AFCFileInfoOpen)> AFCFileInfoOpen{"AFCFileInfoOpen", kUnbound};
inline constexpr Export<decltype(&::AFCDirectoryOpen)> AFCDirectoryOpen{"AFCDirectoryOpen", kUnbound};
inline constexpr Export<decltype(&::AFCDirectoryRead)> AFCDirectoryRead{"AFCDirectoryRead", kUnbound};
inline constexpr Export<decltype(&::AFCDirectoryClose)> AFCDirectoryClose{"AFCDirectoryClose", kUnbound};
inline constexpr Export<decltype(&::AFCDirectoryCreate)> AFCDirectoryCreate{"AFCDirectoryCreate", kUnbound};
inline constexpr Export<decltype(&::AFCRemovePath)> AFCRemovePath{"AFCRemovePath", kUnbound};
inline constexpr Export<decltype(&::AFCRenamePath)> AFCRenamePath{"AFCRenamePath", kUnbound};
inline constexpr Export<decltype(&::AFCFileRefOpen)> AFCFileRefOpen{"AFCFileRefOpen", kUnbound};
inline constexpr Export<decltype(&::AFCFileRefRead)> AFCFileRefRead{"AFCFileRefRead", kUnbound};
inline constexpr Export<decltype(&::AFCFileRefWrite)> AFCFileRefWrite{"AFCFileRefWrite", kUnbound};
inline constexpr Export<decltype(&::AFCFileRefClose)> AFCFileRefClose{"AFCFileRefClose", kUnbound};
inline constexpr Export<decltype(&::AFCFileRefLock)> AFCFileRefLock{"AFCFileRefLock", kUnbound};
inline constexpr Export<decltype(&::AFCFileRefUnlock)> AFCFileRefUnlock{"AFCFileRefUnlock", kUnbound};

// A string naming a service or notification, made by the support library's
// "CFStringCreateWithCString"; null when that library or function is missing.
CFStringRef CreateCFString(const char* text, std::uint32_t encoding);

}  // namespace mobile_device

// The one binding of the process.
class MobileDeviceBinding {
 public:
  static MobileDeviceBinding& Instance();

  // Reads the two registry values and loads the device library by its full path. A bound
  // library is not rebound. Returns whether the library is bound.
  bool Bind();
  // Frees the libraries; the functions then return their unbound results.
  void Unbind();
  bool Bound() const { return deviceLibrary_.load() != nullptr; }
  void* DeviceLibrary() const { return deviceLibrary_.load(); }
  // The folder of the libraries the device library needs ("InstallDir"), or empty.
  std::string InstallDir();
  void* SupportLibrary();

 private:
  MobileDeviceBinding() = default;
  std::atomic<void*> deviceLibrary_{nullptr};
  std::mutex mutex_;  // guards the fields below
  void* extraLibrary_ = nullptr;
  void* supportLibrary_ = nullptr;  // loaded on first use and kept
  std::string installDir_;
};

// Whether the device library was loaded: device notifications are subscribed only then.
bool LibraryBound();
