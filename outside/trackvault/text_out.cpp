#include "outside/trackvault/text_out.h"

#include <cstring>

namespace trackvault {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `p`, advancing it; malformed input yields U+FFFD.
char32_t Decode(const unsigned char*& p) {
  unsigned char lead = *p++;
  if (lead < 0x80) return lead;
  int extra;
  char32_t value;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < extra; ++i) {
    if ((*p & 0xC0) != 0x80) return kReplacement;  // stops at the terminator too
    value = (value << 6) | (*p++ & 0x3F);
  }
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return kReplacement;
  return value;
}

}  // namespace

void CopyOut(const char* utf8, char16_t* buffer, std::uint32_t capacity) {
  if (buffer == nullptr || capacity == 0) return;
  std::uint32_t used = 0;
  if (utf8 != nullptr) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    const std::uint32_t last = capacity - 1;
    // Plain ASCII, the common case, in passes without decoding that the compiler vectorises:
    // the length, a check that no byte has its high bit, the copy.
    const std::size_t length = strnlen(utf8, last);
    unsigned char high = 0;
    for (std::size_t i = 0; i < length; ++i) high |= p[i];
    if (high < 0x80) {
      for (std::size_t i = 0; i < length; ++i) buffer[i] = p[i];
      buffer[length] = 0;
      return;
    }
    while (*p != 0) {
      // Runs of ASCII are copied without decoding.
      while (used < last && *p != 0 && *p < 0x80) buffer[used++] = *p++;
      if (*p == 0 || used >= last) break;
      char32_t c = Decode(p);
      if (c >= 0x10000) {
        if (used + 2 >= capacity) break;
        c -= 0x10000;
        buffer[used++] = static_cast<char16_t>(0xD800 + (c >> 10));
        buffer[used++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
      } else {
        if (used + 1 >= capacity) break;
        buffer[used++] = static_cast<char16_t>(c);
      }
    }
  }
  buffer[used] = 0;
}

void CopyOut(std::u16string_view text, char16_t* buffer, std::uint32_t capacity) {
  if (buffer == nullptr || capacity == 0) return;
  std::size_t length = text.size() < capacity ? text.size() : capacity - 1;
  // Never leave half of a surrogate pair at the end.
  if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
    --length;
  for (std::size_t i = 0; i < length; ++i) buffer[i] = text[i];
  buffer[length] = 0;
}

}  // namespace trackvault
