/*
 * Gives tests short names for text conversion between UTF-8 and UTF-16 and for file helpers.
 */
#pragma once

#include <string>

#include "platform/text.h"
#include "tests/support/files.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

inline std::u16string U16(const std::string& text) { return platform::Utf8ToUtf16(text); }
inline std::string U8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }
