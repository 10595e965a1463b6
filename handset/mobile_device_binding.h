#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// The mobile device library, found through the registry and loaded by full path once, and
// one plain function per function of it that handsetlink uses. Each function looks its
// export up at every call and returns a fixed failure value when the library or the export
// is missing, so handsetlink runs (and never sees a phone) without the library.
namespace mobile_device {

struct Device;
struct ServiceConnection;
struct Subscription;
struct AfcConnection;
struct KeyValueList;
struct DirectoryListing;
using DeviceRef = Device*;
using FileRef = std::uint64_t;
using CFStringRef = const void*;

struct NotificationInfo {
  DeviceRef device;
  std::uint32_t message;
};
inline constexpr std::uint32_t kDeviceAttached = 1;
inline constexpr std::uint32_t kDeviceDetached = 2;
using NotificationCallback = void (*)(NotificationInfo* info);

// Results when a function cannot be called; callers treat every non-zero value as failure.
inline constexpr std::int32_t kUnbound = 4107;
inline constexpr std::int32_t kAfcConnectionOpenUnbound = 3;
// AFCRemovePath: the path does not exist.
inline constexpr std::int32_t kAfcObjectNotFound = 8;

inline constexpr std::uint32_t kModeRead = 1;
inline constexpr std::uint32_t kModeReadWrite = 2;
inline constexpr std::uint32_t kModeWrite = 3;

inline constexpr std::uint32_t kEncodingAscii = 0x0600;
inline constexpr std::uint32_t kEncodingUtf8 = 0x08000100;

std::int32_t AMDeviceNotificationSubscribe(NotificationCallback callback, std::uint32_t a, std::uint32_t b,
                                           std::uint32_t c, Subscription** subscription);
std::int32_t AMDeviceNotificationUnsubscribe(Subscription* subscription);
std::int32_t AMDeviceConnect(DeviceRef device);
std::int32_t AMDeviceIsPaired(DeviceRef device);  // 0 (not paired) when unbound
std::int32_t AMDeviceValidatePairing(DeviceRef device);
std::int32_t AMDeviceStartSession(DeviceRef device);
std::int32_t AMDeviceStartService(DeviceRef device, CFStringRef name, ServiceConnection** service,
                                  std::uint32_t unused);
std::int32_t AMDeviceDisconnect(DeviceRef device);
std::int32_t AMDShutdownNotificationProxy(ServiceConnection* proxy);
std::int32_t AMDPostNotification(ServiceConnection* proxy, CFStringRef name, std::uint32_t unused);
std::int32_t AFCConnectionOpen(ServiceConnection* service, std::uint32_t unused, AfcConnection** connection);
std::int32_t AFCConnectionClose(AfcConnection* connection);
std::int32_t AFCDeviceInfoOpen(AfcConnection* connection, KeyValueList** list);
std::int32_t AFCKeyValueRead(KeyValueList* list, const char** key, const char** value);
std::int32_t AFCKeyValueClose(KeyValueList* list);
std::int32_t AFCFileInfoOpen(AfcConnection* connection, const char* path, KeyValueList** list);
std::int32_t AFCDirectoryOpen(AfcConnection* connection, const char* path, DirectoryListing** listing);
std::int32_t AFCDirectoryRead(AfcConnection* connection, DirectoryListing* listing, const char** name);
std::int32_t AFCDirectoryClose(AfcConnection* connection, DirectoryListing* listing);
std::int32_t AFCDirectoryCreate(AfcConnection* connection, const char* path);
std::int32_t AFCRemovePath(AfcConnection* connection, const char* path);
std::int32_t AFCRenamePath(AfcConnection* connection, const char* from, const char* to);
std::int32_t AFCFileRefOpen(AfcConnection* connection, const char* path, std::uint32_t mode,
                            std::uint32_t unused, FileRef* file);
std::int32_t AFCFileRefRead(AfcConnection* connection, FileRef file, void* buffer, std::uint32_t* length);
std::int32_t AFCFileRefWrite(AfcConnection* connection, FileRef file, const void* buffer,
                             std::uint32_t length);
std::int32_t AFCFileRefClose(AfcConnection* connection, FileRef file);
std::int32_t AFCFileRefLock(AfcConnection* connection, FileRef file);
std::int32_t AFCFileRefUnlock(AfcConnection* connection, FileRef file);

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
