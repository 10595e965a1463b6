#pragma once

#include <string>

#include "platform/text.h"

namespace testsupport {

// The platform's conversions under the short names tests write them with.
inline std::u16string U16(const std::string& text) { return platform::Utf8ToUtf16(text); }
inline std::string U8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }
inline std::string U8(const char16_t* text) { return platform::Utf16ToUtf8(text); }  // null gives ""

}  // namespace testsupport
