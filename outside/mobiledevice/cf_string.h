#pragma once

// The CoreFoundation string function of the support library (declared with the device
// functions in plug/mobile_device_api.h), and the reader the device library uses on its strings.
// A string is made once per text and encoding and lives as long as the process, so callers that
// never release their strings leak nothing.

#include <cstdint>

#include "plug/mobile_device_api.h"

extern "C" {
// The UTF-8 text of a string made by CFStringCreateWithCString; null for anything else.
const char* CFStringGetCStringPtr(CFStringRef string, std::uint32_t encoding);
}
