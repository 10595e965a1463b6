#include "phonelist/mobile_device_calls.h"

#include <optional>
#include <string>

#include "platform/library_loader.h"
#include "platform/product_log.h"
#include "platform/registry.h"
#include "plug/mobile_device_names.h"

namespace phonelist {

namespace {

template <class Fn>
bool Find(void* library, const char* name, Fn* function) {
  *function = reinterpret_cast<Fn>(platform::GetProcAddress(library, name));
  if (!*function) platform::ProductLog(std::string("Phones: the mobile device library lacks ") + name);
  return *function != nullptr;
}

}  // namespace

bool MobileDeviceCalls::Bind() {
  *this = MobileDeviceCalls{};
  std::optional<std::string> installDir =
      platform::RegistryReadString(kMobileSupportKey, kMobileSupportValue);
  std::optional<std::string> libraryPath = platform::RegistryReadString(kMobileDeviceKey, kMobileDeviceValue);
  if (!installDir || installDir->empty() || !libraryPath || libraryPath->empty()) return false;
  void* library = platform::LoadLibrary(*libraryPath);  // a full path, or refused
  if (!library) return false;
  // Never unloaded: a callback of the library may still be on its way out when the caller ends.
  void* support =
      platform::LoadLibraryFrom(*installDir, std::string(kMobileSupportLibrary) + platform::kLibrarySuffix);
  MobileDeviceCalls calls;
  const bool found = Find(library, "AMDeviceNotificationSubscribe", &calls.notificationSubscribe) &&
                     Find(library, "AMDeviceNotificationUnsubscribe", &calls.notificationUnsubscribe) &&
                     Find(library, "AMDeviceConnect", &calls.connect) &&
                     Find(library, "AMDeviceIsPaired", &calls.isPaired) &&
                     Find(library, "AMDeviceValidatePairing", &calls.validatePairing) &&
                     Find(library, "AMDeviceStartSession", &calls.startSession) &&
                     Find(library, "AMDeviceStartService", &calls.startService) &&
                     Find(library, "AMDeviceDisconnect", &calls.disconnect) &&
                     Find(library, "AMDeviceCopyValue", &calls.copyValue) &&
                     Find(library, "AMDShutdownNotificationProxy", &calls.shutdownNotificationProxy) &&
                     Find(library, "AMDPostNotification", &calls.postNotification) &&
                     Find(library, "AFCConnectionOpen", &calls.connectionOpen) &&
                     Find(library, "AFCConnectionClose", &calls.connectionClose) &&
                     Find(library, "AFCDeviceInfoOpen", &calls.deviceInfoOpen) &&
                     Find(library, "AFCKeyValueRead", &calls.keyValueRead) &&
                     Find(library, "AFCKeyValueClose", &calls.keyValueClose) &&
                     Find(library, "AFCFileInfoOpen", &calls.fileInfoOpen) &&
                     Find(library, "AFCDirectoryOpen", &calls.directoryOpen) &&
                     Find(library, "AFCDirectoryRead", &calls.directoryRead) &&
                     Find(library, "AFCDirectoryClose", &calls.directoryClose) &&
                     Find(library, "AFCDirectoryCreate", &calls.directoryCreate) &&
                     Find(library, "AFCRemovePath", &calls.removePath) &&
                     Find(library, "AFCRenamePath", &calls.renamePath) &&
                     Find(library, "AFCFileRefOpen", &calls.fileOpen) &&
                     Find(library, "AFCFileRefRead", &calls.fileRead) &&
                     Find(library, "AFCFileRefWrite", &calls.fileWrite) &&
                     Find(library, "AFCFileRefClose", &calls.fileClose) &&
                     Find(library, "AFCFileRefLock", &calls.fileLock) &&
                     Find(library, "AFCFileRefUnlock", &calls.fileUnlock) && support &&
                     Find(support, "CFStringCreateWithCString", &calls.createString);
  // A library without it sees phones by other means, or says nothing of its service.
  Find(library, "AMDeviceUsbServiceCheck", &calls.usbServiceCheck);
  if (!found) {
    platform::FreeLibrary(support);
    platform::FreeLibrary(library);
    return false;
  }
  *this = calls;
  return true;
}

CFStringRef MobileDeviceCalls::String(const char* text) const {
  return createString ? createString(nullptr, text, kCFStringEncodingUTF8) : nullptr;
}

}  // namespace phonelist
