#pragma once

// The CoreFoundation string function of the support library: strings that name services
// and notifications. A string is made once per text and encoding and lives as long as the
// process, so callers that never release their strings leak nothing.

#include <cstdint>

inline constexpr std::uint32_t kCFStringEncodingASCII = 0x0600;
inline constexpr std::uint32_t kCFStringEncodingUTF8 = 0x08000100;

extern "C" {
// Null for a null text, an unknown encoding, or an ASCII string with bytes above 127.
const void* CFStringCreateWithCString(const void* allocator, const char* text, std::uint32_t encoding);
// The UTF-8 text of a string made above; null for anything else.
const char* CFStringGetCStringPtr(const void* string, std::uint32_t encoding);
}
