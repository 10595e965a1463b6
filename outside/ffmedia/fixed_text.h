#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace ffmedia {

// A path field: true with its text when it is terminated within the field and not empty.
// A path that fills its field without a terminator is refused, never cut.
template <std::size_t N>
bool ReadPathField(const char (&field)[N], std::string* path) {
  const void* end = std::memchr(field, 0, N);
  if (!end) return false;
  *path = std::string(field, static_cast<const char*>(end));
  return !path->empty();
}

// A text field that may fill its field without a terminator (the task format header).
template <std::size_t N>
std::string ReadTextField(const char (&field)[N]) {
  const void* end = std::memchr(field, 0, N);
  return std::string(field, end ? static_cast<const char*>(end) : field + N);
}

// A display text of a record, cut to fit and always terminated.
template <std::size_t N>
void WriteDisplayText(char (&field)[N], std::string_view text) {
  std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

}  // namespace ffmedia
