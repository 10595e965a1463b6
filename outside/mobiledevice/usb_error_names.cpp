#include "outside/mobiledevice/usb_error_names.h"

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <libimobiledevice/notification_proxy.h>

#include <cstring>

#include "platform/product_log.h"

namespace mobiledevice {
namespace {

struct Name {
  int code;
  const char* name;
};

constexpr Name kIdeviceNames[] = {
    {IDEVICE_E_INVALID_ARG, "IDEVICE_E_INVALID_ARG"},
    {IDEVICE_E_UNKNOWN_ERROR, "IDEVICE_E_UNKNOWN_ERROR"},
    {IDEVICE_E_NO_DEVICE, "IDEVICE_E_NO_DEVICE"},
    {IDEVICE_E_NOT_ENOUGH_DATA, "IDEVICE_E_NOT_ENOUGH_DATA"},
    {IDEVICE_E_SSL_ERROR, "IDEVICE_E_SSL_ERROR"},
    {IDEVICE_E_TIMEOUT, "IDEVICE_E_TIMEOUT"},
};

constexpr Name kAfcNames[] = {
    {AFC_E_UNKNOWN_ERROR, "AFC_E_UNKNOWN_ERROR"},
    {AFC_E_OP_HEADER_INVALID, "AFC_E_OP_HEADER_INVALID"},
    {AFC_E_NO_RESOURCES, "AFC_E_NO_RESOURCES"},
    {AFC_E_READ_ERROR, "AFC_E_READ_ERROR"},
    {AFC_E_WRITE_ERROR, "AFC_E_WRITE_ERROR"},
    {AFC_E_UNKNOWN_PACKET_TYPE, "AFC_E_UNKNOWN_PACKET_TYPE"},
    {AFC_E_INVALID_ARG, "AFC_E_INVALID_ARG"},
    {AFC_E_OBJECT_NOT_FOUND, "AFC_E_OBJECT_NOT_FOUND"},
    {AFC_E_OBJECT_IS_DIR, "AFC_E_OBJECT_IS_DIR"},
    {AFC_E_PERM_DENIED, "AFC_E_PERM_DENIED"},
    {AFC_E_SERVICE_NOT_CONNECTED, "AFC_E_SERVICE_NOT_CONNECTED"},
    {AFC_E_OP_TIMEOUT, "AFC_E_OP_TIMEOUT"},
    {AFC_E_TOO_MUCH_DATA, "AFC_E_TOO_MUCH_DATA"},
    {AFC_E_END_OF_DATA, "AFC_E_END_OF_DATA"},
    {AFC_E_OP_NOT_SUPPORTED, "AFC_E_OP_NOT_SUPPORTED"},
    {AFC_E_OBJECT_EXISTS, "AFC_E_OBJECT_EXISTS"},
    {AFC_E_OBJECT_BUSY, "AFC_E_OBJECT_BUSY"},
    {AFC_E_NO_SPACE_LEFT, "AFC_E_NO_SPACE_LEFT"},
    {AFC_E_OP_WOULD_BLOCK, "AFC_E_OP_WOULD_BLOCK"},
    {AFC_E_IO_ERROR, "AFC_E_IO_ERROR"},
    {AFC_E_OP_INTERRUPTED, "AFC_E_OP_INTERRUPTED"},
    {AFC_E_OP_IN_PROGRESS, "AFC_E_OP_IN_PROGRESS"},
    {AFC_E_INTERNAL_ERROR, "AFC_E_INTERNAL_ERROR"},
    {AFC_E_MUX_ERROR, "AFC_E_MUX_ERROR"},
    {AFC_E_NO_MEM, "AFC_E_NO_MEM"},
    {AFC_E_NOT_ENOUGH_DATA, "AFC_E_NOT_ENOUGH_DATA"},
    {AFC_E_DIR_NOT_EMPTY, "AFC_E_DIR_NOT_EMPTY"},
};

constexpr Name kNotificationNames[] = {
    {NP_E_INVALID_ARG, "NP_E_INVALID_ARG"},
    {NP_E_PLIST_ERROR, "NP_E_PLIST_ERROR"},
    {NP_E_CONN_FAILED, "NP_E_CONN_FAILED"},
    {NP_E_UNKNOWN_ERROR, "NP_E_UNKNOWN_ERROR"},
};

template <std::size_t N>
std::string Failure(const std::string& call, int code, const Name (&names)[N]) {
  for (const Name& name : names)
    if (name.code == code) return call + " failed: " + std::to_string(code) + " (" + name.name + ")";
  return call + " failed: " + std::to_string(code) + " (unknown code)";
}

}  // namespace

std::string IdeviceFailure(const std::string& call, int code) { return Failure(call, code, kIdeviceNames); }

std::string LockdownFailure(const std::string& call, int code) {
  return call + " failed: " + std::to_string(code) + " (" +
         lockdownd_strerror(static_cast<lockdownd_error_t>(code)) + ")";
}

std::string AfcFailure(const std::string& call, int code) { return Failure(call, code, kAfcNames); }

std::string NotificationFailure(const std::string& call, int code) {
  return Failure(call, code, kNotificationNames);
}

std::string UsbmuxdFailure(const std::string& call, int code) {
  return call + " failed: " + std::to_string(code) + " (" +
         (code < 0 && strerrordesc_np(-code) ? strerrordesc_np(-code) : "error") + ")";
}

void LogUsbFailure(const std::string& line) { platform::ProductLog("mobile device: " + line); }

}  // namespace mobiledevice
