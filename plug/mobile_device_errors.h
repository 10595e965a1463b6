/*
 * Turns a numeric result into text in two steps: one function maps the code to a name, and the
 * other puts that name into a failure line after the call and the number. Neither keeps state, and
 * both return a new string.
 */
#pragma once

// Names of the result codes of plug/mobile_device_api.h, for the product log: a failure is
// logged with its code and this name, so the log says why without the library's headers.

#include <cstdint>
#include <cstdio>
#include <string>

#include "plug/mobile_device_api.h"

// Exact codes are matched first, so the ranges below only see codes without a name. Two constants
// with the same value would not compile here as duplicate cases.
inline std::string MobileDeviceErrorName(std::int32_t code) {
  switch (code) {
    case 0:
      return "success";
    case kAmdError:
      return "device error";
    case kAmdServiceNotRunning:
      return "usbmuxd not running";
    case kAmdServiceConnectFailed:
      return "service connection failed";
    case kAfcBadHandle:
      return "AFC_E_NO_RESOURCES";
    case kAfcInvalidArgument:
      return "AFC_E_INVALID_ARG";
    case kAfcObjectNotFound:
      return "AFC_E_OBJECT_NOT_FOUND";
    case kAfcObjectIsDirectory:
      return "AFC_E_OBJECT_IS_DIR";
    case kAfcPermissionDenied:
      return "AFC_E_PERM_DENIED";
    case kAfcNotConnected:
      return "AFC_E_SERVICE_NOT_CONNECTED";
    case kAfcObjectExists:
      return "AFC_E_OBJECT_EXISTS";
    case kAfcNoSpace:
      return "AFC_E_NO_SPACE_LEFT";
    case kAfcOpWouldBlock:
      return "AFC_E_OP_WOULD_BLOCK";
    case kAfcIoError:
      return "AFC_E_IO_ERROR";
    case kAfcDirectoryNotEmpty:
      return "AFC_E_DIR_NOT_EMPTY";
    case kAmdSslError:
      return "LOCKDOWN_E_SSL_ERROR";
    case kAmdMuxError:
      return "LOCKDOWN_E_MUX_ERROR";
    case kAmdPasswordProtected:
      return "LOCKDOWN_E_PASSWORD_PROTECTED";
    case kAmdMissingHostId:
      return "LOCKDOWN_E_MISSING_HOST_ID";
    case kAmdInvalidHostId:
      return "LOCKDOWN_E_INVALID_HOST_ID";
    case kAmdInvalidService:
      return "LOCKDOWN_E_INVALID_SERVICE";
    case kAmdMissingPairRecord:
      return "LOCKDOWN_E_MISSING_PAIR_RECORD";
    case kAmdInvalidPairRecord:
      return "LOCKDOWN_E_INVALID_PAIR_RECORD";
    case kAmdServiceProhibited:
      return "LOCKDOWN_E_SERVICE_PROHIBITED";
    case kAmdLockdownUnknown:
      return "LOCKDOWN_E_UNKNOWN_ERROR";
    default:
      break;
  }
  // The base itself is excluded and gives "unknown error". Base plus 3 gives "lockdown error -3",
  // restoring the negative sign.
  if (code > kAmdLockdownError && code <= kAmdLockdownUnknown)
    return "lockdown error -" + std::to_string(code - kAmdLockdownError);
  if (code > 0 && code < 64) return "AFC error " + std::to_string(code);
  return "unknown error";
}

// "<call> failed: <code> (<name>)", the code in hexadecimal where it is a device code.
inline std::string MobileDeviceFailure(const std::string& call, std::int32_t code) {
  char number[16];
  // Device codes have the top bit set, so they are negative as int32_t; AFC codes are small
  // positive numbers. 0xE8010011 prints in hexadecimal with LOCKDOWN_E_PASSWORD_PROTECTED, 8
  // prints as "8" with AFC_E_OBJECT_NOT_FOUND.
  const bool hex = code < 0;
  // Either form needs at most 10 characters and the terminator.
  std::snprintf(number, sizeof number, hex ? "0x%08X" : "%d", hex ? static_cast<unsigned>(code) : code);
  return call + " failed: " + number + " (" + MobileDeviceErrorName(code) + ")";
}
