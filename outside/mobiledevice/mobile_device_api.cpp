#include "plug/mobile_device_api.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "outside/mobiledevice/cf_string.h"
#include "outside/mobiledevice/contained_call.h"
#include "outside/mobiledevice/device_backend.h"
#include "outside/mobiledevice/notification_hub.h"
#include "outside/mobiledevice/simulated_device.h"
#include "outside/mobiledevice/simulated_phone_control.h"
#include "outside/mobiledevice/usb_device.h"

using mobiledevice::AfcChannel;
using mobiledevice::Contained;
using mobiledevice::DeviceBackend;
using mobiledevice::KeyValues;
using mobiledevice::NotificationHub;
using mobiledevice::ServiceChannel;
using mobiledevice::SimulatedDevice;

struct AMDevice {
  std::shared_ptr<DeviceBackend> backend;
  std::shared_ptr<SimulatedDevice> simulated;  // null for a real phone
};

struct AMDServiceConnection {
  std::shared_ptr<DeviceBackend> backend;
  std::unique_ptr<ServiceChannel> channel;
};

struct AFCConnection {
  std::shared_ptr<DeviceBackend> backend;
  std::unique_ptr<AfcChannel> channel;
};

struct AFCKeyValueList {
  std::shared_ptr<DeviceBackend> backend;
  KeyValues entries;
  std::size_t next = 0;
};

struct AFCDirectory {
  std::shared_ptr<DeviceBackend> backend;
  std::vector<std::string> names;
  std::size_t next = 0;
};

namespace {

// Handles given out to callers. A handle is checked at every call, so a stale or foreign one
// gets an error instead of a crash, and a call in progress keeps its object alive.
template <class T>
class LiveHandles {
 public:
  T* Add(std::unique_ptr<T> object) {
    std::lock_guard lock(mutex_);
    T* handle = object.get();
    objects_[handle] = std::shared_ptr<T>(std::move(object));
    return handle;
  }
  std::shared_ptr<T> Get(const T* handle) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second;
  }
  template <class Pred>
  void RemoveIf(Pred pred) {
    std::vector<std::shared_ptr<T>> removed;  // destroyed after the lock is given up
    std::lock_guard lock(mutex_);
    for (auto it = objects_.begin(); it != objects_.end();) {
      if (pred(*it->second)) {
        removed.push_back(std::move(it->second));
        it = objects_.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::shared_ptr<T> Take(const T* handle) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(handle);
    if (it == objects_.end()) return nullptr;
    std::shared_ptr<T> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

 private:
  std::mutex mutex_;  // guards objects_
  std::map<const T*, std::shared_ptr<T>> objects_;
};

LiveHandles<AMDServiceConnection>& Services() {
  static auto* handles = new LiveHandles<AMDServiceConnection>;
  return *handles;
}
LiveHandles<AFCConnection>& Connections() {
  static auto* handles = new LiveHandles<AFCConnection>;
  return *handles;
}
LiveHandles<AFCKeyValueList>& KeyValueLists() {
  static auto* handles = new LiveHandles<AFCKeyValueList>;
  return *handles;
}
LiveHandles<AFCDirectory>& Directories() {
  static auto* handles = new LiveHandles<AFCDirectory>;
  return *handles;
}

// The library is never unloaded and its tables are never destroyed: whatever order the
// process ends its libraries in, a late call still finds them. Devices live as long as the
// process, so a reference handed to a subscriber never dangles.
std::mutex devicesMutex;  // guards the tables below and the settings
std::map<std::string, std::unique_ptr<AMDevice>>& UsbDevices() {
  static auto* devices = new std::map<std::string, std::unique_ptr<AMDevice>>;
  return *devices;
}
std::map<std::int32_t, std::unique_ptr<AMDevice>>& SimulatedDevices() {
  static auto* devices = new std::map<std::int32_t, std::unique_ptr<AMDevice>>;
  return *devices;
}
// Destroyed simulated phones: out of reach of the controls, but still known, so a reference
// a subscriber kept gets errors rather than a dangling object.
std::vector<std::unique_ptr<AMDevice>>& RetiredDevices() {
  static auto* devices = new std::vector<std::unique_ptr<AMDevice>>;
  return *devices;
}
std::int32_t nextSimulatedId = 1;
bool usbEnabled = true;
bool settingsRead = false;

bool IsDevice(AMDeviceRef device) {
  if (!device) return false;
  std::lock_guard lock(devicesMutex);
  for (const auto& [udid, entry] : UsbDevices())
    if (entry.get() == device) return true;
  for (const auto& [id, entry] : SimulatedDevices())
    if (entry.get() == device) return true;
  for (const auto& entry : RetiredDevices())
    if (entry.get() == device) return true;
  return false;
}

std::shared_ptr<SimulatedDevice> Simulated(std::int32_t id) {
  std::lock_guard lock(devicesMutex);
  auto it = SimulatedDevices().find(id);
  return it == SimulatedDevices().end() ? nullptr : it->second->simulated;
}

AMDevice* SimulatedRef(std::int32_t id) {
  std::lock_guard lock(devicesMutex);
  auto it = SimulatedDevices().find(id);
  return it == SimulatedDevices().end() ? nullptr : it->second.get();
}

// A simulated phone told to be unplugged at this call is detached here, as a user pulling the
// cable would: subscribers hear of it on their thread while the call fails.
void UnplugIfDue(const std::shared_ptr<DeviceBackend>& backend) {
  AMDevice* device = nullptr;
  {
    std::lock_guard lock(devicesMutex);
    for (const auto& [id, entry] : SimulatedDevices())
      if (entry->backend == backend && entry->simulated->TakeUnplug()) device = entry.get();
  }
  if (!device) return;
  device->simulated->SetAttached(false);
  NotificationHub::Instance().Detach(device, false);
}

std::optional<std::int32_t> Fault(const std::shared_ptr<DeviceBackend>& backend, const char* call) {
  if (!backend) return std::nullopt;
  std::optional<std::int32_t> fault = backend->Fault(call);
  UnplugIfDue(backend);
  return fault;
}

bool ValidPath(const char* path) { return path && path[0]; }

// The first steps of a call on a device: an unknown device gets `unknown`, and an injected fault
// answers before the device is asked.
template <class Body>
std::int32_t OnDevice(const char* call, AMDeviceRef device, std::int32_t unknown, Body body) noexcept {
  return Contained(call, kAmdError, [&]() -> std::int32_t {
    if (!IsDevice(device)) return unknown;
    if (auto fault = Fault(device->backend, call)) return *fault;
    return body(*device);
  });
}

// The first steps of a call on an AFC connection, in this order: the connection and the caller's
// pointers must be there (`present`, and every output; else kAfcBadHandle), the outputs are
// cleared, every path must be a non-empty text (else kAfcInvalidArgument), and an injected fault
// answers before the phone is asked.
template <class Body, class... Out>
std::int32_t OnConnection(const char* call, AFCConnection* connection, bool present,
                          std::initializer_list<const char*> paths, Body body, Out*... outputs) noexcept {
  return Contained(call, kAfcIoError, [&]() -> std::int32_t {
    auto afc = Connections().Get(connection);
    if (!afc || !present || ((outputs == nullptr) || ...)) return kAfcBadHandle;
    ((*outputs = Out{}), ...);
    for (const char* path : paths)
      if (!ValidPath(path)) return kAfcInvalidArgument;
    if (auto fault = Fault(afc->backend, call)) return *fault;
    return body(*afc);
  });
}

const char* Text(CFStringRef string) { return CFStringGetCStringPtr(string, kCFStringEncodingUTF8); }

// A list or listing filled by `fill` from the phone, handed out as a new handle of `table`.
template <class Listing, class Fill>
std::int32_t OpenListing(LiveHandles<Listing>& table, const AFCConnection& afc, Listing** handle, Fill fill) {
  auto listing = std::make_unique<Listing>();
  listing->backend = afc.backend;
  if (std::int32_t error = fill(*listing)) return error;
  *handle = table.Add(std::move(listing));
  return 0;
}

// Ends a handle of `table` (`unknown` when it is not one); an injected fault answers once the
// handle is gone, as a phone that drops the request would.
template <class T>
std::int32_t EndHandle(LiveHandles<T>& table, const T* handle, const char* call, std::int32_t unknown) {
  std::shared_ptr<T> object = table.Take(handle);
  if (!object) return unknown;
  if (auto fault = Fault(object->backend, call)) return *fault;
  return 0;
}

// The settings of a run by hand: a simulated phone on a folder, and whether USB is watched.
void ReadSettings() {
  std::string folder;
  {
    std::lock_guard lock(devicesMutex);
    if (settingsRead) return;
    settingsRead = true;
    const char* usb = std::getenv("SUITE_MOBILEDEVICE_USB");
    if (usb && std::strcmp(usb, "0") == 0) usbEnabled = false;
    const char* simulated = std::getenv("SUITE_SIMULATED_PHONE");
    if (simulated) folder = simulated;
  }
  if (!folder.empty()) {
    std::int32_t id = SimPhoneCreate(folder.c_str());
    if (id) SimPhoneAttach(id);
  }
}

}  // namespace

namespace mobiledevice {

AMDevice* DeviceForUsb(const std::string& udid) {
  std::lock_guard lock(devicesMutex);
  auto& slot = UsbDevices()[udid];
  if (!slot) slot = std::make_unique<AMDevice>(AMDevice{std::make_shared<UsbDevice>(udid), nullptr});
  return slot.get();
}

}  // namespace mobiledevice

extern "C" {

std::int32_t AMDeviceNotificationSubscribe(AMDeviceNotificationCallback callback, std::uint32_t,
                                           std::uint32_t, std::uint32_t,
                                           AMDeviceNotification** subscription) {
  return Contained("AMDeviceNotificationSubscribe", kAmdError, [&]() -> std::int32_t {
    if (!callback || !subscription) return kAmdError;
    ReadSettings();
    *subscription = NotificationHub::Instance().Subscribe(callback);
    bool usb;
    {
      std::lock_guard lock(devicesMutex);
      usb = usbEnabled;
    }
    if (usb) mobiledevice::StartUsbWatch();
    return *subscription ? 0 : kAmdError;
  });
}

std::int32_t AMDeviceNotificationUnsubscribe(AMDeviceNotification* subscription) {
  return Contained("AMDeviceNotificationUnsubscribe", kAmdError, [&]() -> std::int32_t {
    return NotificationHub::Instance().Unsubscribe(subscription) ? 0 : kAmdError;
  });
}

std::int32_t AMDeviceConnect(AMDeviceRef device) {
  return OnDevice("AMDeviceConnect", device, kAmdError, [](AMDevice& d) { return d.backend->Connect(); });
}

std::int32_t AMDeviceIsPaired(AMDeviceRef device) {
  // An unknown device is reported as not paired.
  return OnDevice("AMDeviceIsPaired", device, 0,
                  [](AMDevice& d) -> std::int32_t { return d.backend->IsPaired() ? 1 : 0; });
}

std::int32_t AMDeviceValidatePairing(AMDeviceRef device) {
  return OnDevice("AMDeviceValidatePairing", device, kAmdError,
                  [](AMDevice& d) { return d.backend->ValidatePairing(); });
}

std::int32_t AMDeviceStartSession(AMDeviceRef device) {
  return OnDevice("AMDeviceStartSession", device, kAmdError,
                  [](AMDevice& d) { return d.backend->StartSession(); });
}

std::int32_t AMDeviceStartService(AMDeviceRef device, CFStringRef serviceName, AMDServiceConnection** service,
                                  std::uint32_t) {
  return Contained("AMDeviceStartService", kAmdError, [&]() -> std::int32_t {
    if (!service) return kAmdError;
    *service = nullptr;
    const char* name = Text(serviceName);
    if (!IsDevice(device) || !name) return kAmdError;
    if (auto fault = Fault(device->backend, (std::string("AMDeviceStartService:") + name).c_str()))
      return *fault;
    std::unique_ptr<ServiceChannel> channel;
    std::int32_t result = device->backend->StartService(name, &channel);
    if (result != 0 || !channel) return result ? result : kAmdError;
    *service = Services().Add(
        std::make_unique<AMDServiceConnection>(AMDServiceConnection{device->backend, std::move(channel)}));
    return 0;
  });
}

std::int32_t AMDeviceDisconnect(AMDeviceRef device) {
  return OnDevice("AMDeviceDisconnect", device, kAmdError, [](AMDevice& d) -> std::int32_t {
    // Services that no AFC connection took over end with the device connection.
    Services().RemoveIf([&](const AMDServiceConnection& service) { return service.backend == d.backend; });
    d.backend->Disconnect();
    return 0;
  });
}

std::int32_t AMDeviceUsbServiceCheck() {
  return Contained("AMDeviceUsbServiceCheck", 0, []() -> std::int32_t {
    ReadSettings();
    {
      std::lock_guard lock(devicesMutex);
      if (!usbEnabled) return 0;
    }
    return mobiledevice::UsbServiceCheck();
  });
}

std::int32_t AMDeviceCopyValue(AMDeviceRef device, const char* key, char* buffer, std::uint32_t size) {
  return Contained("AMDeviceCopyValue", kAmdError, [&]() -> std::int32_t {
    if (!buffer || size == 0 || !key) return kAmdError;
    buffer[0] = '\0';
    if (!IsDevice(device)) return kAmdError;
    if (auto fault = Fault(device->backend, "AMDeviceCopyValue")) return *fault;
    std::string value;
    if (std::int32_t result = device->backend->CopyValue(key, &value)) return result;
    if (value.size() >= size) return kAmdError;
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return 0;
  });
}

std::int32_t AMDShutdownNotificationProxy(AMDServiceConnection* proxy) {
  return Contained("AMDShutdownNotificationProxy", kAmdError,
                   [&] { return EndHandle(Services(), proxy, "AMDShutdownNotificationProxy", kAmdError); });
}

std::int32_t AMDPostNotification(AMDServiceConnection* proxy, CFStringRef name, std::uint32_t) {
  return Contained("AMDPostNotification", kAmdError, [&]() -> std::int32_t {
    auto service = Services().Get(proxy);
    const char* text = Text(name);
    if (!service || !text) return kAmdError;
    if (auto fault = Fault(service->backend, "AMDPostNotification")) return *fault;
    return service->channel->PostNotification(text);
  });
}

std::int32_t AFCConnectionOpen(AMDServiceConnection* service, std::uint32_t, AFCConnection** connection) {
  return Contained("AFCConnectionOpen", kAfcIoError, [&]() -> std::int32_t {
    if (!connection) return kAfcInvalidArgument;
    *connection = nullptr;
    // The connection takes the service over: closing it closes the service.
    auto source = Services().Get(service);
    if (!source) return kAfcBadHandle;
    if (auto fault = Fault(source->backend, "AFCConnectionOpen")) return *fault;
    std::unique_ptr<AfcChannel> channel = source->channel->TakeAfc();
    if (!channel) return kAfcBadHandle;
    Services().Take(service);
    *connection = Connections().Add(
        std::make_unique<AFCConnection>(AFCConnection{source->backend, std::move(channel)}));
    return 0;
  });
}

std::int32_t AFCConnectionClose(AFCConnection* connection) {
  return Contained("AFCConnectionClose", kAfcIoError,
                   [&] { return EndHandle(Connections(), connection, "AFCConnectionClose", kAfcBadHandle); });
}

std::int32_t AFCDeviceInfoOpen(AFCConnection* connection, AFCKeyValueList** list) {
  return OnConnection(
      "AFCDeviceInfoOpen", connection, true, {},
      [&](AFCConnection& afc) {
        return OpenListing(KeyValueLists(), afc, list,
                           [&](AFCKeyValueList& values) { return afc.channel->DeviceInfo(values.entries); });
      },
      list);
}

std::int32_t AFCKeyValueRead(AFCKeyValueList* list, const char** key, const char** value) {
  return Contained("AFCKeyValueRead", kAfcIoError, [&]() -> std::int32_t {
    auto values = KeyValueLists().Get(list);
    if (!values || !key || !value) return kAfcBadHandle;
    *key = *value = nullptr;
    if (auto fault = Fault(values->backend, "AFCKeyValueRead")) return *fault;
    // The texts stay valid until the list is closed; the list is read on one thread.
    if (values->next < values->entries.size()) {
      const auto& entry = values->entries[values->next++];
      *key = entry.first.c_str();
      *value = entry.second.c_str();
    }
    return 0;
  });
}

std::int32_t AFCKeyValueClose(AFCKeyValueList* list) {
  return Contained("AFCKeyValueClose", kAfcIoError,
                   [&]() -> std::int32_t { return KeyValueLists().Take(list) ? 0 : kAfcBadHandle; });
}

std::int32_t AFCFileInfoOpen(AFCConnection* connection, const char* path, AFCKeyValueList** list) {
  return OnConnection(
      "AFCFileInfoOpen", connection, true, {path},
      [&](AFCConnection& afc) {
        return OpenListing(KeyValueLists(), afc, list, [&](AFCKeyValueList& values) {
          return afc.channel->FileInfo(path, values.entries);
        });
      },
      list);
}

std::int32_t AFCDirectoryOpen(AFCConnection* connection, const char* path, AFCDirectory** directory) {
  return OnConnection(
      "AFCDirectoryOpen", connection, true, {path},
      [&](AFCConnection& afc) {
        return OpenListing(Directories(), afc, directory, [&](AFCDirectory& listing) {
          return afc.channel->ReadDirectory(path, listing.names);
        });
      },
      directory);
}

std::int32_t AFCDirectoryRead(AFCConnection* connection, AFCDirectory* directory, const char** name) {
  return Contained("AFCDirectoryRead", kAfcIoError, [&]() -> std::int32_t {
    auto listing = Directories().Get(directory);
    if (!Connections().Get(connection) || !listing || !name) return kAfcBadHandle;
    *name = nullptr;
    if (auto fault = Fault(listing->backend, "AFCDirectoryRead")) return *fault;
    if (listing->next < listing->names.size()) *name = listing->names[listing->next++].c_str();
    return 0;
  });
}

std::int32_t AFCDirectoryClose(AFCConnection*, AFCDirectory* directory) {
  return Contained("AFCDirectoryClose", kAfcIoError,
                   [&]() -> std::int32_t { return Directories().Take(directory) ? 0 : kAfcBadHandle; });
}

std::int32_t AFCDirectoryCreate(AFCConnection* connection, const char* path) {
  return OnConnection("AFCDirectoryCreate", connection, true, {path},
                      [&](AFCConnection& afc) { return afc.channel->MakeDirectory(path); });
}

std::int32_t AFCRemovePath(AFCConnection* connection, const char* path) {
  return OnConnection("AFCRemovePath", connection, true, {path},
                      [&](AFCConnection& afc) { return afc.channel->RemovePath(path); });
}

std::int32_t AFCRenamePath(AFCConnection* connection, const char* from, const char* to) {
  return OnConnection("AFCRenamePath", connection, true, {from, to},
                      [&](AFCConnection& afc) { return afc.channel->RenamePath(from, to); });
}

std::int32_t AFCFileRefOpen(AFCConnection* connection, const char* path, std::uint32_t mode, std::uint32_t,
                            AFCFileRef* file) {
  return OnConnection(
      "AFCFileRefOpen", connection, true, {path},
      [&](AFCConnection& afc) { return afc.channel->FileOpen(path, mode, file); }, file);
}

std::int32_t AFCFileRefRead(AFCConnection* connection, AFCFileRef file, void* buffer, std::uint32_t* length) {
  return Contained("AFCFileRefRead", kAfcIoError, [&]() -> std::int32_t {
    auto afc = Connections().Get(connection);
    if (!afc || !length || (!buffer && *length)) return kAfcBadHandle;
    if (auto fault = Fault(afc->backend, "AFCFileRefRead")) {
      *length = 0;
      return *fault;
    }
    return afc->channel->FileRead(file, buffer, length);
  });
}

std::int32_t AFCFileRefWrite(AFCConnection* connection, AFCFileRef file, const void* buffer,
                             std::uint32_t length) {
  return OnConnection("AFCFileRefWrite", connection, buffer || !length, {},
                      [&](AFCConnection& afc) { return afc.channel->FileWrite(file, buffer, length); });
}

std::int32_t AFCFileRefClose(AFCConnection* connection, AFCFileRef file) {
  return Contained("AFCFileRefClose", kAfcIoError, [&]() -> std::int32_t {
    auto afc = Connections().Get(connection);
    if (!afc) return kAfcBadHandle;
    // An injected failure still closes the reference, as a phone that drops the request would.
    std::int32_t result = afc->channel->FileClose(file);
    if (auto fault = Fault(afc->backend, "AFCFileRefClose")) return *fault;
    return result;
  });
}

std::int32_t AFCFileRefLock(AFCConnection* connection, AFCFileRef file) {
  return OnConnection("AFCFileRefLock", connection, true, {},
                      [&](AFCConnection& afc) { return afc.channel->FileLock(file, true); });
}

std::int32_t AFCFileRefUnlock(AFCConnection* connection, AFCFileRef file) {
  return OnConnection("AFCFileRefUnlock", connection, true, {},
                      [&](AFCConnection& afc) { return afc.channel->FileLock(file, false); });
}

// Control of simulated phones.

std::int32_t SimPhoneCreate(const char* mediaFolder) {
  if (!mediaFolder) return 0;
  char resolved[PATH_MAX];
  struct stat st {};
  if (!realpath(mediaFolder, resolved) || stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  auto simulated = std::make_shared<SimulatedDevice>(resolved);
  std::lock_guard lock(devicesMutex);
  std::int32_t id = nextSimulatedId++;
  SimulatedDevices()[id] = std::make_unique<AMDevice>(AMDevice{simulated, simulated});
  return id;
}

void SimPhoneDestroy(std::int32_t phone) {
  SimPhoneDetach(phone);
  std::lock_guard lock(devicesMutex);
  auto it = SimulatedDevices().find(phone);
  if (it == SimulatedDevices().end()) return;
  RetiredDevices().push_back(std::move(it->second));
  SimulatedDevices().erase(it);
}

std::int32_t SimPhoneAttach(std::int32_t phone) {
  AMDevice* device = SimulatedRef(phone);
  if (!device) return kAmdError;
  device->simulated->SetAttached(true);
  NotificationHub::Instance().Attach(device, true);
  return 0;
}

std::int32_t SimPhoneDetach(std::int32_t phone) {
  AMDevice* device = SimulatedRef(phone);
  if (!device) return kAmdError;
  device->simulated->SetAttached(false);
  NotificationHub::Instance().Detach(device, true);
  return 0;
}

void SimPhoneSetSpace(std::int32_t phone, std::uint64_t totalBytes, std::uint64_t freeBytes) {
  if (auto simulated = Simulated(phone)) simulated->SetSpace(totalBytes, freeBytes);
}

void SimPhoneSetValue(std::int32_t phone, const char* key, const char* value) {
  if (!key) return;
  if (auto simulated = Simulated(phone)) simulated->SetValue(key, value ? value : "");
}

void SimPhoneSetPaired(std::int32_t phone, std::int32_t paired) {
  AMDevice* device = SimulatedRef(phone);
  if (device && device->simulated->SetPaired(paired != 0)) NotificationHub::Instance().Paired(device, true);
}

void SimPhoneSetFaultAtCall(std::int32_t phone, std::int32_t skip, std::int32_t count, std::int32_t result) {
  if (auto simulated = Simulated(phone)) simulated->SetFaultAtCall(skip, count, result);
}

void SimPhoneSetThrow(std::int32_t phone, const char* call, const char* what) {
  if (auto simulated = Simulated(phone); simulated && call && what) simulated->SetThrow(call, what);
}

void SimPhoneSetUnplugAtCall(std::int32_t phone, std::int32_t skip) {
  if (auto simulated = Simulated(phone)) simulated->SetUnplugAtCall(skip);
}

std::int32_t SimPhoneTotalCallCount(std::int32_t phone) {
  auto simulated = Simulated(phone);
  return simulated ? simulated->TotalCallCount() : 0;
}

void SimPhoneSetFault(std::int32_t phone, const char* call, std::int32_t skip, std::int32_t count,
                      std::int32_t result) {
  if (auto simulated = Simulated(phone); simulated && call) simulated->SetFault(call, skip, count, result);
}

void SimPhoneClearFaults(std::int32_t phone) {
  if (auto simulated = Simulated(phone)) simulated->ClearFaults();
}

std::int32_t SimPhoneCallCount(std::int32_t phone, const char* call) {
  auto simulated = Simulated(phone);
  return simulated && call ? simulated->CallCount(call) : 0;
}

void SimPhoneClearCallCounts(std::int32_t phone) {
  if (auto simulated = Simulated(phone)) simulated->ClearCallCounts();
}

std::int32_t SimPhoneOpenFileCount(std::int32_t phone) {
  auto simulated = Simulated(phone);
  return simulated ? simulated->OpenFileCount() : 0;
}

std::int32_t SimPhoneOpenConnectionCount(std::int32_t phone) {
  auto simulated = Simulated(phone);
  return simulated ? simulated->OpenConnectionCount() : 0;
}

std::int32_t SimPhoneIsConnected(std::int32_t phone) {
  auto simulated = Simulated(phone);
  return simulated && simulated->IsConnected() ? 1 : 0;
}

std::size_t SimPhoneNotificationLog(std::int32_t phone, char* buffer, std::size_t size) {
  auto simulated = Simulated(phone);
  std::string log = simulated ? simulated->NotificationLog() : std::string();
  if (buffer && size > 0) {
    std::size_t n = std::min(size - 1, log.size());
    std::memcpy(buffer, log.data(), n);
    buffer[n] = '\0';
  }
  return log.size() + 1;
}

void SimPhoneClearNotificationLog(std::int32_t phone) {
  if (auto simulated = Simulated(phone)) simulated->ClearNotificationLog();
}

void SimPhoneSetUsbEnabled(std::int32_t enabled) {
  {
    std::lock_guard lock(devicesMutex);
    usbEnabled = enabled != 0;
  }
  // Enabled after the first subscription: the watch starts now.
  if (enabled && NotificationHub::Instance().HasSubscribers()) mobiledevice::StartUsbWatch();
}

}  // extern "C"
