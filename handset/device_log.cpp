#include "handset/device_log.h"

#include <cstring>

#include "platform/product_log.h"
#include "plug/mobile_device_errors.h"

namespace {
constexpr char kPrefix[] = "handsetlink: ";
}  // namespace

bool DeviceCallFailed(std::int32_t code, const std::string& call) {
  if (code == 0) return false;
  platform::ProductLog(kPrefix + MobileDeviceFailure(call, code));
  return true;
}

void LogHandsetFailure(const std::string& text) { platform::ProductLog(kPrefix + text); }

void LogSystemFailure(const std::string& what, int error) {
  const char* text = strerrordesc_np(error);
  LogHandsetFailure(what + ": " + (text ? text : std::to_string(error)));
}
