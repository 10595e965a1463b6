/*
 * Finds the device library through the registry, loads it, and resolves its exports by name for
 * the callables of the header. Bind and Unbind change the state under one mutex, while FindExport
 * reads only the atomic library pointer and so does not wait for a load in progress. The support
 * library, needed for making strings, comes from the folder Bind stored.
 */
#include "handset/mobile_device_binding.h"

#include <optional>

#include "handset/device_log.h"
#include "platform/library_loader.h"
#include "platform/registry.h"
#include "plug/mobile_device_names.h"

namespace {

constexpr char kExtraLibrary[] = "ExtentedSupport";
constexpr char kCreateString[] = "CFStringCreateWithCString";

// A library named without a folder is taken from the folder "InstallDir" names, never from
// the process's search path.
void* LoadFromInstallDir(const std::string& folder, const char* name) {
  // An empty folder means nothing is bound; the caller gets null and can ask again later.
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
  std::optional<std::string> installDir =
      platform::RegistryReadString(kMobileSupportKey, kMobileSupportValue);
  if (!installDir || installDir->empty()) {
    LogHandsetFailure(std::string("no device library: the registry has no ") + kMobileSupportValue +
                      " under " + kMobileSupportKey);
    return false;
  }
  std::optional<std::string> libraryPath = platform::RegistryReadString(kMobileDeviceKey, kMobileDeviceValue);
  if (!libraryPath || libraryPath->empty()) {
    LogHandsetFailure(std::string("no device library: the registry has no ") + kMobileDeviceValue +
                      " under " + kMobileDeviceKey);
    return false;
  }
  installDir_ = *installDir;
  void* library = platform::LoadLibrary(*libraryPath);  // a full path, or refused
  if (!library) {
    LogHandsetFailure("loading the device library " + *libraryPath + " failed: " + platform::LastLoadError());
    installDir_.clear();
    return false;
  }
  extraLibrary_ = LoadFromInstallDir(installDir_, kExtraLibrary);
  // Published last: Bound() and DeviceLibrary() read this pointer without the mutex, so the other
  // fields are set by then. A failed extra library does not fail the bind.
  deviceLibrary_.store(library);
  return true;
}

void MobileDeviceBinding::Unbind() {
  std::lock_guard lock(mutex_);
  // Emptied before the library is freed, so lookups that begin from here on find null.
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
  // A failed load is not remembered, so the next call tries again. The field is read directly
  // because InstallDir() would lock the mutex already held here.
  if (!supportLibrary_) supportLibrary_ = LoadFromInstallDir(installDir_, kMobileSupportLibrary);
  return supportLibrary_;
}

bool LibraryBound() { return MobileDeviceBinding::Instance().Bound(); }

namespace mobile_device {

void* FindExport(const char* name) {
  void* library = MobileDeviceBinding::Instance().DeviceLibrary();
  return library ? platform::GetProcAddress(library, name) : nullptr;
}

CFStringRef CreateCFString(const char* text, std::uint32_t encoding) {
  void* library = MobileDeviceBinding::Instance().SupportLibrary();
  auto function = library ? reinterpret_cast<decltype(&::CFStringCreateWithCString)>(
                                platform::GetProcAddress(library, kCreateString))
                          : nullptr;
  return function ? function(nullptr, text, encoding) : nullptr;
}

}  // namespace mobile_device
