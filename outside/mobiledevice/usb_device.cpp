#include "outside/mobiledevice/usb_device.h"

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <libimobiledevice/notification_proxy.h>
#include <plist/plist.h>
#include <usbmuxd.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "outside/mobiledevice/notification_hub.h"
#include "outside/mobiledevice/usb_error_names.h"
#include "plug/mobile_device_api.h"

// The codes this library gives must be the ones a real phone gives.
static_assert(kAfcBadHandle == AFC_E_NO_RESOURCES);
static_assert(kAfcInvalidArgument == AFC_E_INVALID_ARG);
static_assert(kAfcObjectNotFound == AFC_E_OBJECT_NOT_FOUND);
static_assert(kAfcObjectIsDirectory == AFC_E_OBJECT_IS_DIR);
static_assert(kAfcPermissionDenied == AFC_E_PERM_DENIED);
static_assert(kAfcNotConnected == AFC_E_SERVICE_NOT_CONNECTED);
static_assert(kAfcObjectExists == AFC_E_OBJECT_EXISTS);
static_assert(kAfcNoSpace == AFC_E_NO_SPACE_LEFT);
static_assert(kAfcOpWouldBlock == AFC_E_OP_WOULD_BLOCK);
static_assert(kAfcIoError == AFC_E_IO_ERROR);
static_assert(kAfcDirectoryNotEmpty == AFC_E_DIR_NOT_EMPTY);
static_assert(kAmdSslError == kAmdLockdownError - LOCKDOWN_E_SSL_ERROR);
static_assert(kAmdMuxError == kAmdLockdownError - LOCKDOWN_E_MUX_ERROR);
static_assert(kAmdPasswordProtected == kAmdLockdownError - LOCKDOWN_E_PASSWORD_PROTECTED);
static_assert(kAmdMissingHostId == kAmdLockdownError - LOCKDOWN_E_MISSING_HOST_ID);
static_assert(kAmdInvalidHostId == kAmdLockdownError - LOCKDOWN_E_INVALID_HOST_ID);
static_assert(kAmdInvalidService == kAmdLockdownError - LOCKDOWN_E_INVALID_SERVICE);
static_assert(kAmdMissingPairRecord == kAmdLockdownError - LOCKDOWN_E_MISSING_PAIR_RECORD);
static_assert(kAmdInvalidPairRecord == kAmdLockdownError - LOCKDOWN_E_INVALID_PAIR_RECORD);
static_assert(kAmdServiceProhibited == kAmdLockdownError - LOCKDOWN_E_SERVICE_PROHIBITED);
static_assert(kAmdLockdownUnknown == kAmdLockdownError - LOCKDOWN_E_UNKNOWN_ERROR);

namespace mobiledevice {

AMDevice* DeviceForUsb(const std::string& udid);  // mobile_device_api.cpp

struct UsbDeviceState {
  idevice_t device = nullptr;
  lockdownd_client_t lockdown = nullptr;
  std::string hostId;
  ~UsbDeviceState() {
    if (lockdown) lockdownd_client_free(lockdown);
    if (device) idevice_free(device);
  }
};

namespace {

constexpr char kLabel[] = "handsetlink";
constexpr char kAfcService[] = "com.apple.afc";
constexpr char kNotificationProxyService[] = "com.apple.mobile.notification_proxy";

// Each lockdown error keeps a code of its own, so callers can tell a refused pairing from a
// locked phone.
std::int32_t FromLockdown(lockdownd_error_t error) {
  return kAmdLockdownError - static_cast<std::int32_t>(error);
}

// An AFC result, logged when it is a failure.
afc_error_t Checked(afc_error_t error, const std::string& call) {
  if (error != AFC_E_SUCCESS) LogUsbFailure(AfcFailure(call, error));
  return error;
}

KeyValues FromDictionary(char** list) {
  KeyValues values;
  for (char** entry = list; entry && entry[0] && entry[1]; entry += 2)
    values.emplace_back(entry[0], entry[1]);
  return values;
}

// The file service over libimobiledevice's AFC client, which serialises its own requests.
// The device state is kept alive as long as the client uses its connection.
class UsbAfc : public AfcChannel {
 public:
  UsbAfc(std::shared_ptr<UsbDeviceState> state, afc_client_t client)
      : state_(std::move(state)), client_(client) {}
  ~UsbAfc() override { afc_client_free(client_); }

  std::int32_t DeviceInfo(KeyValues& info) override {
    char** list = nullptr;
    afc_error_t error = Checked(afc_get_device_info(client_, &list), "afc_get_device_info");
    if (error == AFC_E_SUCCESS) info = FromDictionary(list);
    if (list) afc_dictionary_free(list);
    return error;
  }
  std::int32_t FileInfo(const std::string& path, KeyValues& info) override {
    char** list = nullptr;
    afc_error_t error = Checked(afc_get_file_info(client_, path.c_str(), &list), "afc_get_file_info " + path);
    if (error == AFC_E_SUCCESS) info = FromDictionary(list);
    if (list) afc_dictionary_free(list);
    return error;
  }
  std::int32_t ReadDirectory(const std::string& path, std::vector<std::string>& names) override {
    char** list = nullptr;
    afc_error_t error =
        Checked(afc_read_directory(client_, path.c_str(), &list), "afc_read_directory " + path);
    if (error == AFC_E_SUCCESS)
      for (char** entry = list; entry && *entry; ++entry) names.emplace_back(*entry);
    if (list) afc_dictionary_free(list);
    return error;
  }
  std::int32_t MakeDirectory(const std::string& path) override {
    return Checked(afc_make_directory(client_, path.c_str()), "afc_make_directory " + path);
  }
  std::int32_t RemovePath(const std::string& path) override {
    return Checked(afc_remove_path(client_, path.c_str()), "afc_remove_path " + path);
  }
  std::int32_t RenamePath(const std::string& from, const std::string& to) override {
    return Checked(afc_rename_path(client_, from.c_str(), to.c_str()), "afc_rename_path " + from + " " + to);
  }
  std::int32_t FileOpen(const std::string& path, std::uint32_t mode, std::uint64_t* file) override {
    if (mode != kAfcModeRead && mode != kAfcModeReadWrite && mode != kAfcModeWrite) {
      LogUsbFailure("afc_file_open " + path + ": unknown mode " + std::to_string(mode));
      return kAfcInvalidArgument;
    }
    return Checked(afc_file_open(client_, path.c_str(), static_cast<afc_file_mode_t>(mode), file),
                   "afc_file_open " + path);
  }
  std::int32_t FileRead(std::uint64_t file, void* buffer, std::uint32_t* length) override {
    std::uint32_t got = 0;
    afc_error_t error =
        Checked(afc_file_read(client_, file, static_cast<char*>(buffer), *length, &got), "afc_file_read");
    *length = got;
    return error;
  }
  std::int32_t FileWrite(std::uint64_t file, const void* buffer, std::uint32_t length) override {
    const char* bytes = static_cast<const char*>(buffer);
    while (length > 0) {
      std::uint32_t put = 0;
      afc_error_t error = Checked(afc_file_write(client_, file, bytes, length, &put), "afc_file_write");
      if (error != AFC_E_SUCCESS) return error;
      if (put == 0) {
        LogUsbFailure("afc_file_write: nothing written");
        return kAfcIoError;
      }
      bytes += put;
      length -= put;
    }
    return 0;
  }
  std::int32_t FileClose(std::uint64_t file) override {
    return Checked(afc_file_close(client_, file), "afc_file_close");
  }
  std::int32_t FileLock(std::uint64_t file, bool lock) override {
    return Checked(afc_file_lock(client_, file, lock ? AFC_LOCK_EX : AFC_LOCK_UN),
                   lock ? "afc_file_lock" : "afc_file_unlock");
  }

 private:
  std::shared_ptr<UsbDeviceState> state_;
  afc_client_t client_;
};

class UsbService : public ServiceChannel {
 public:
  UsbService(std::shared_ptr<UsbDeviceState> state, afc_client_t afc, np_client_t proxy)
      : state_(std::move(state)), afc_(afc), proxy_(proxy) {}
  ~UsbService() override {
    if (afc_) afc_client_free(afc_);
    if (proxy_) np_client_free(proxy_);
  }
  std::unique_ptr<AfcChannel> TakeAfc() override {
    if (!afc_) return nullptr;
    afc_client_t afc = afc_;
    afc_ = nullptr;
    return std::make_unique<UsbAfc>(state_, afc);
  }
  std::int32_t PostNotification(const std::string& name) override {
    if (!proxy_) {
      LogUsbFailure("np_post_notification " + name + ": not a notification proxy");
      return kAmdError;
    }
    np_error_t error = np_post_notification(proxy_, name.c_str());
    if (error == NP_E_SUCCESS) return 0;
    LogUsbFailure(NotificationFailure("np_post_notification " + name, error));
    return kAmdError;
  }

 private:
  std::shared_ptr<UsbDeviceState> state_;
  afc_client_t afc_;
  np_client_t proxy_;
};

// The host identifier of this computer's pairing record for the phone, or empty.
std::string ReadHostId(const std::string& udid) {
  char* data = nullptr;
  std::uint32_t size = 0;
  int read = usbmuxd_read_pair_record(udid.c_str(), &data, &size);
  if (read != 0 || !data) {
    // The usual answer for a phone that was never paired, or whose pairing is being made.
    LogUsbFailure(UsbmuxdFailure("usbmuxd_read_pair_record " + udid, read));
    std::free(data);
    return {};
  }
  plist_t record = nullptr;
  plist_from_memory(data, size, &record);
  std::free(data);
  std::string hostId;
  if (!record) LogUsbFailure("usbmuxd_read_pair_record " + udid + ": the record does not parse");
  if (record) {
    plist_t node = plist_dict_get_item(record, "HostID");
    char* text = nullptr;
    if (node && plist_get_node_type(node) == PLIST_STRING) plist_get_string_val(node, &text);
    if (text) hostId = text;
    std::free(text);
    plist_free(record);
    if (hostId.empty()) LogUsbFailure("usbmuxd_read_pair_record " + udid + ": the record has no HostID");
  }
  return hostId;
}

std::mutex watchMutex;  // guards watching
bool watching = false;

void OnUsbEvent(const idevice_event_t* event, void*) {
  if (!event || !event->udid || event->conn_type != CONNECTION_USBMUXD) return;  // USB only
  AMDevice* device = DeviceForUsb(event->udid);
  if (!device) return;
  if (event->event == IDEVICE_DEVICE_ADD) NotificationHub::Instance().Attach(device, false);
  if (event->event == IDEVICE_DEVICE_REMOVE) NotificationHub::Instance().Detach(device, false);
  if (event->event == IDEVICE_DEVICE_PAIRED) NotificationHub::Instance().Paired(device, false);
}

}  // namespace

UsbDevice::UsbDevice(std::string udid) : udid_(std::move(udid)) {}

UsbDevice::~UsbDevice() = default;

std::int32_t UsbDevice::Connect() {
  auto state = std::make_shared<UsbDeviceState>();
  idevice_error_t found = idevice_new_with_options(&state->device, udid_.c_str(), IDEVICE_LOOKUP_USBMUX);
  if (found != IDEVICE_E_SUCCESS) {
    LogUsbFailure(IdeviceFailure("idevice_new_with_options " + udid_, found));
    return kAmdError;
  }
  // No handshake: that would pair a phone that has no record yet.
  lockdownd_error_t error = lockdownd_client_new(state->device, &state->lockdown, kLabel);
  if (error != LOCKDOWN_E_SUCCESS) {
    LogUsbFailure(LockdownFailure("lockdownd_client_new " + udid_, error));
    return FromLockdown(error);
  }
  std::lock_guard lock(mutex_);
  state_ = std::move(state);
  return 0;
}

bool UsbDevice::IsPaired() {
  std::lock_guard lock(mutex_);
  if (!state_) return false;
  state_->hostId = ReadHostId(udid_);
  return !state_->hostId.empty();
}

std::int32_t UsbDevice::ValidatePairing() {
  // The record is proven by the session's TLS handshake; here it only has to be complete.
  std::lock_guard lock(mutex_);
  if (state_ && !state_->hostId.empty()) return 0;
  LogUsbFailure("validate pairing " + udid_ + ": no pairing record");
  return kAmdMissingPairRecord;
}

std::int32_t UsbDevice::StartSession() {
  std::lock_guard lock(mutex_);
  if (!state_ || state_->hostId.empty()) {
    LogUsbFailure("lockdownd_start_session " + udid_ + ": not connected or not paired");
    return kAmdError;
  }
  char* session = nullptr;
  lockdownd_error_t error =
      lockdownd_start_session(state_->lockdown, state_->hostId.c_str(), &session, nullptr);
  std::free(session);
  if (error == LOCKDOWN_E_SUCCESS) return 0;
  LogUsbFailure(LockdownFailure("lockdownd_start_session " + udid_, error));
  return FromLockdown(error);
}

std::int32_t UsbDevice::StartService(const std::string& name, std::unique_ptr<ServiceChannel>* service) {
  std::lock_guard lock(mutex_);
  if (!state_) {
    LogUsbFailure("lockdownd_start_service " + name + ": not connected");
    return kAmdError;
  }
  if (name != kAfcService && name != kNotificationProxyService) {
    LogUsbFailure("lockdownd_start_service " + name + ": not a service of this library");
    return kAmdError;
  }
  lockdownd_service_descriptor_t descriptor = nullptr;
  lockdownd_error_t error = lockdownd_start_service(state_->lockdown, name.c_str(), &descriptor);
  if (error != LOCKDOWN_E_SUCCESS || !descriptor) {
    lockdownd_service_descriptor_free(descriptor);
    LogUsbFailure(LockdownFailure("lockdownd_start_service " + name, error));
    return error != LOCKDOWN_E_SUCCESS ? FromLockdown(error) : kAmdLockdownUnknown;
  }
  afc_client_t afc = nullptr;
  np_client_t proxy = nullptr;
  bool ok = true;
  if (name == kAfcService) {
    afc_error_t made = afc_client_new(state_->device, descriptor, &afc);
    if (made != AFC_E_SUCCESS) LogUsbFailure(AfcFailure("afc_client_new", made));
    ok = made == AFC_E_SUCCESS;
  } else {
    np_error_t made = np_client_new(state_->device, descriptor, &proxy);
    if (made != NP_E_SUCCESS) LogUsbFailure(NotificationFailure("np_client_new", made));
    ok = made == NP_E_SUCCESS;
  }
  lockdownd_service_descriptor_free(descriptor);
  if (!ok) return kAmdServiceConnectFailed;
  *service = std::make_unique<UsbService>(state_, afc, proxy);
  return 0;
}

void UsbDevice::Disconnect() {
  std::lock_guard lock(mutex_);
  state_.reset();  // services still open keep the connection until they close
}

std::int32_t UsbDevice::CopyValue(const std::string& key, std::string* value) {
  std::shared_ptr<UsbDeviceState> state;
  {
    std::lock_guard lock(mutex_);
    state = state_;
  }
  if (!state || !state->lockdown) return kAmdError;
  plist_t node = nullptr;
  if (lockdownd_get_value(state->lockdown, nullptr, key.c_str(), &node) != LOCKDOWN_E_SUCCESS || !node)
    return kAmdError;
  char* text = nullptr;
  if (plist_get_node_type(node) == PLIST_STRING) plist_get_string_val(node, &text);
  plist_free(node);
  if (!text) return kAmdError;
  *value = text;
  std::free(text);
  return 0;
}

void StartUsbWatch() {
  std::lock_guard lock(watchMutex);
  if (watching) return;
  idevice_error_t error = idevice_event_subscribe(OnUsbEvent, nullptr);
  watching = error == IDEVICE_E_SUCCESS;
  if (!watching) LogUsbFailure(IdeviceFailure("idevice_event_subscribe", error));
}

std::int32_t UsbServiceCheck() {
  usbmuxd_device_info_t* list = nullptr;
  int count = usbmuxd_get_device_list(&list);
  if (list) usbmuxd_device_list_free(&list);
  if (count >= 0) return 0;
  LogUsbFailure(UsbmuxdFailure("usbmuxd_get_device_list", count));
  return kAmdServiceNotRunning;
}

}  // namespace mobiledevice
