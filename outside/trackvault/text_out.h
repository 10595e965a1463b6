#pragma once

#include <cstdint>
#include <string_view>

namespace trackvault {

// Fills a caller's text buffer from UTF-8 (libgpod's texts) or UTF-16, always terminated. A
// text that does not fit is cut at a character boundary; invalid UTF-8 becomes U+FFFD. A null
// buffer or a capacity of 0 is left alone.
void CopyOut(const char* utf8, char16_t* buffer, std::uint32_t capacity);
void CopyOut(std::u16string_view text, char16_t* buffer, std::uint32_t capacity);

}  // namespace trackvault
