#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Wide texts across interfaces are zero-terminated UTF-16; narrow ones UTF-8, the system
// code page here. Invalid input is replaced by U+FFFD, never dropped silently.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(const char16_t* text);  // null gives ""
std::size_t Utf16Length(const char16_t* text);

// Bounded reads of fixed text fields: stops at the terminator or at `capacity`.
std::u16string ReadFixed(const char16_t* field, std::size_t capacity);
std::string ReadFixed(const char* field, std::size_t capacity);

// Fills a fixed text field with its terminator. A text that does not fit is refused, not cut:
// the field is then left empty and false returned.
bool WriteFixed(char16_t* field, std::size_t capacity, std::u16string_view text);
bool WriteFixed(char* field, std::size_t capacity, std::string_view text);

template <std::size_t N>
bool WriteFixed(char16_t (&field)[N], std::u16string_view text) {
  return WriteFixed(field, N, text);
}
template <std::size_t N>
bool WriteFixed(char (&field)[N], std::string_view text) {
  return WriteFixed(field, N, text);
}
template <std::size_t N>
std::u16string ReadFixed(const char16_t (&field)[N]) {
  return ReadFixed(field, N);
}
template <std::size_t N>
std::string ReadFixed(const char (&field)[N]) {
  return ReadFixed(field, N);
}

}  // namespace platform
