#pragma once

#include <string>

namespace mobiledevice {

// "<call> failed: <code> (<name>)" for a failed libimobiledevice or libusbmuxd call, with the
// name of the library's own code: libimobiledevice 1.3.0 names only lockdown's codes
// (lockdownd_strerror), so the other names come from a table here.
std::string IdeviceFailure(const std::string& call, int code);
std::string LockdownFailure(const std::string& call, int code);
std::string AfcFailure(const std::string& call, int code);
std::string NotificationFailure(const std::string& call, int code);
// libusbmuxd answers with a negated errno.
std::string UsbmuxdFailure(const std::string& call, int code);

// Writes `line` to the product log, prefixed with this library's name.
void LogUsbFailure(const std::string& line);

}  // namespace mobiledevice
