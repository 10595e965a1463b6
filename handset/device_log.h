#pragma once

#include <cstdint>
#include <string>

// handsetlink's lines in the product log: what failed and the device library's reason, so a
// step that fails without a message still leaves its cause.

// Logs "<call> failed: <code> (<name>)" when `code` is non-zero; true when it is.
bool DeviceCallFailed(std::int32_t code, const std::string& call);
// Logs a failure that has no device code (a path refused, a local file, a check).
void LogHandsetFailure(const std::string& text);
// "<what>: <errno text>" for a failed system call.
void LogSystemFailure(const std::string& what, int error);
