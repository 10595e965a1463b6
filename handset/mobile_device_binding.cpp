#include "handset/mobile_device_binding.h"

#include <optional>

#include "platform/library_loader.h"
#include "platform/registry.h"

namespace {

constexpr char kSupportKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Apple Inc.\\Apple Application Support";
constexpr char kSupportValue[] = "InstallDir";
constexpr char kDeviceKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Apple Inc.\\Apple Mobile Device Support\\Shared";
constexpr char kDeviceValue[] = "iTunesMobileDeviceDLL";
constexpr char kExtraLibrary[] = "ExtentedSupport";
constexpr char kSupportLibrary[] = "QTMLClient";
constexpr char kCreateString[] = "CFStringCreateWithCString";

// The export `name` of the device library as type Fn, or null.
template <class Fn>
Fn Lookup(const char* name) {
  void* library = MobileDeviceBinding::Instance().DeviceLibrary();
  return library ? reinterpret_cast<Fn>(platform::GetProcAddress(library, name)) : nullptr;
}

// Calls the export `name` with `args`, or gives `unbound` when it cannot be called.
template <class... Args>
std::int32_t Call(const char* name, std::int32_t unbound, Args... args) {
  using Fn = std::int32_t (*)(Args...);
  Fn function = Lookup<Fn>(name);
  return function ? function(args...) : unbound;
}

// A library named without a folder is taken from the folder "InstallDir" names, never from
// the process's search path.
void* LoadFromInstallDir(const std::string& folder, const char* name) {
  if (folder.empty()) return nullptr;
  return platform::LoadLibraryFrom(folder, std::string(name) + platform::kLibrarySuffix);
}

}  // namespace

MobileDeviceBinding& MobileDeviceBinding::Instance() {
  static MobileDeviceBinding binding;
  return binding;
}

bool MobileDeviceBinding::Bind() {
  std::lock_guard lock(mutex_);
  if (deviceLibrary_.load()) return true;
  std::optional<std::string> installDir = platform::RegistryReadString(kSupportKey, kSupportValue);
  if (!installDir || installDir->empty()) return false;
  std::optional<std::string> libraryPath = platform::RegistryReadString(kDeviceKey, kDeviceValue);
  if (!libraryPath || libraryPath->empty()) return false;
  installDir_ = *installDir;
  void* library = platform::LoadLibrary(*libraryPath);  // a full path, or refused
  if (!library) {
    installDir_.clear();
    return false;
  }
  extraLibrary_ = LoadFromInstallDir(installDir_, kExtraLibrary);
  deviceLibrary_.store(library);
  return true;
}

void MobileDeviceBinding::Unbind() {
  std::lock_guard lock(mutex_);
  void* library = deviceLibrary_.exchange(nullptr);
  platform::FreeLibrary(library);
  platform::FreeLibrary(extraLibrary_);
  extraLibrary_ = nullptr;
  installDir_.clear();
}

std::string MobileDeviceBinding::InstallDir() {
  std::lock_guard lock(mutex_);
  return installDir_;
}

void* MobileDeviceBinding::SupportLibrary() {
  std::lock_guard lock(mutex_);
  if (!supportLibrary_) supportLibrary_ = LoadFromInstallDir(installDir_, kSupportLibrary);
  return supportLibrary_;
}

bool LibraryBound() { return MobileDeviceBinding::Instance().Bound(); }

namespace mobile_device {

std::int32_t AMDeviceNotificationSubscribe(NotificationCallback callback, std::uint32_t a, std::uint32_t b,
                                           std::uint32_t c, Subscription** subscription) {
  return Call("AMDeviceNotificationSubscribe", kUnbound, callback, a, b, c, subscription);
}
std::int32_t AMDeviceNotificationUnsubscribe(Subscription* subscription) {
  return Call("AMDeviceNotificationUnsubscribe", kUnbound, subscription);
}
std::int32_t AMDeviceConnect(DeviceRef device) { return Call("AMDeviceConnect", kUnbound, device); }
std::int32_t AMDeviceIsPaired(DeviceRef device) { return Call("AMDeviceIsPaired", 0, device); }
std::int32_t AMDeviceValidatePairing(DeviceRef device) {
  return Call("AMDeviceValidatePairing", kUnbound, device);
}
std::int32_t AMDeviceStartSession(DeviceRef device) { return Call("AMDeviceStartSession", kUnbound, device); }
std::int32_t AMDeviceStartService(DeviceRef device, CFStringRef name, ServiceConnection** service,
                                  std::uint32_t unused) {
  return Call("AMDeviceStartService", kUnbound, device, name, service, unused);
}
std::int32_t AMDeviceDisconnect(DeviceRef device) { return Call("AMDeviceDisconnect", kUnbound, device); }
std::int32_t AMDShutdownNotificationProxy(ServiceConnection* proxy) {
  return Call("AMDShutdownNotificationProxy", kUnbound, proxy);
}
std::int32_t AMDPostNotification(ServiceConnection* proxy, CFStringRef name, std::uint32_t unused) {
  return Call("AMDPostNotification", kUnbound, proxy, name, unused);
}
std::int32_t AFCConnectionOpen(ServiceConnection* service, std::uint32_t unused, AfcConnection** connection) {
  return Call("AFCConnectionOpen", kAfcConnectionOpenUnbound, service, unused, connection);
}
std::int32_t AFCConnectionClose(AfcConnection* connection) {
  return Call("AFCConnectionClose", kUnbound, connection);
}
std::int32_t AFCDeviceInfoOpen(AfcConnection* connection, KeyValueList** list) {
  return Call("AFCDeviceInfoOpen", kUnbound, connection, list);
}
std::int32_t AFCKeyValueRead(KeyValueList* list, const char** key, const char** value) {
  return Call("AFCKeyValueRead", kUnbound, list, key, value);
}
std::int32_t AFCKeyValueClose(KeyValueList* list) { return Call("AFCKeyValueClose", kUnbound, list); }
std::int32_t AFCFileInfoOpen(AfcConnection* connection, const char* path, KeyValueList** list) {
  return Call("AFCFileInfoOpen", kUnbound, connection, path, list);
}
std::int32_t AFCDirectoryOpen(AfcConnection* connection, const char* path, DirectoryListing** listing) {
  return Call("AFCDirectoryOpen", kUnbound, connection, path, listing);
}
std::int32_t AFCDirectoryRead(AfcConnection* connection, DirectoryListing* listing, const char** name) {
  return Call("AFCDirectoryRead", kUnbound, connection, listing, name);
}
std::int32_t AFCDirectoryClose(AfcConnection* connection, DirectoryListing* listing) {
  return Call("AFCDirectoryClose", kUnbound, connection, listing);
}
std::int32_t AFCDirectoryCreate(AfcConnection* connection, const char* path) {
  return Call("AFCDirectoryCreate", kUnbound, connection, path);
}
std::int32_t AFCRemovePath(AfcConnection* connection, const char* path) {
  return Call("AFCRemovePath", kUnbound, connection, path);
}
std::int32_t AFCRenamePath(AfcConnection* connection, const char* from, const char* to) {
  return Call("AFCRenamePath", kUnbound, connection, from, to);
}
std::int32_t AFCFileRefOpen(AfcConnection* connection, const char* path, std::uint32_t mode,
                            std::uint32_t unused, FileRef* file) {
  return Call("AFCFileRefOpen", kUnbound, connection, path, mode, unused, file);
}
std::int32_t AFCFileRefRead(AfcConnection* connection, FileRef file, void* buffer, std::uint32_t* length) {
  return Call("AFCFileRefRead", kUnbound, connection, file, buffer, length);
}
std::int32_t AFCFileRefWrite(AfcConnection* connection, FileRef file, const void* buffer,
                             std::uint32_t length) {
  return Call("AFCFileRefWrite", kUnbound, connection, file, buffer, length);
}
std::int32_t AFCFileRefClose(AfcConnection* connection, FileRef file) {
  return Call("AFCFileRefClose", kUnbound, connection, file);
}
std::int32_t AFCFileRefLock(AfcConnection* connection, FileRef file) {
  return Call("AFCFileRefLock", kUnbound, connection, file);
}
std::int32_t AFCFileRefUnlock(AfcConnection* connection, FileRef file) {
  return Call("AFCFileRefUnlock", kUnbound, connection, file);
}

CFStringRef CreateCFString(const char* text, std::uint32_t encoding) {
  using Fn = CFStringRef (*)(const void*, const char*, std::uint32_t);
  void* library = MobileDeviceBinding::Instance().SupportLibrary();
  Fn function = library ? reinterpret_cast<Fn>(platform::GetProcAddress(library, kCreateString)) : nullptr;
  return function ? function(nullptr, text, encoding) : nullptr;
}

}  // namespace mobile_device
