/*
 * Converts text between UTF-8 and UTF-16 and moves it in and out of fixed-size fields. Both
 * converters decode one code point at a time, put U+FFFD in place of what they cannot decode, and
 * hand the result to an append helper. The helpers check nothing themselves, so surrogates and
 * values above U+10FFFF must be sorted out before they are called.
 */
#include "platform/text.h"

#include <cstring>

namespace platform {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // For example U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}
}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        c = kReplacement;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    // A sequence cut off by the end of the text is handled like a bad lead byte, which also keeps
    // the reads below in bounds. Only one byte is passed over, so the lone bytes E2 82 give two
    // U+FFFD.
    if (extra < 0 || i + extra >= text.size()) {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
    // three continuation bytes.
    char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // The minimum refuses overlong forms: C0 AF decodes to 0x2F, which is below the 0x80 that two
    // bytes must reach. Moving on by one byte instead of the whole sequence keeps a good character
    // right after a bad lead byte.
    if (!valid || c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    AppendUtf16(out, c);
    i += extra + 1;
  }
  return out;
}

std::string Utf16ToUtf8(const char16_t* text) {
  if (!text) return {};
  return Utf16ToUtf8(std::u16string_view(text, Utf16Length(text)));
}

std::size_t Utf16Length(const char16_t* text) {
  if (!text) return 0;
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

std::u16string ReadFixed(const char16_t* field, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && field[n]) ++n;
  return std::u16string(field, n);
}

std::string ReadFixed(const char* field, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && field[n]) ++n;
  return std::string(field, n);
}

bool WriteFixed(char16_t* field, std::size_t capacity, std::u16string_view text) {
  if (capacity == 0) return false;
  // Equality is refused too, because the terminator needs a place: a capacity of 4 takes at most 3
  // units.
  if (text.size() >= capacity) {
    field[0] = 0;
    return false;
  }
  std::memcpy(field, text.data(), text.size() * sizeof(char16_t));
  field[text.size()] = 0;
  return true;
}

bool WriteFixed(char* field, std::size_t capacity, std::string_view text) {
  if (capacity == 0) return false;
  if (text.size() >= capacity) {
    field[0] = 0;
    return false;
  }
  std::memcpy(field, text.data(), text.size());
  field[text.size()] = 0;
  return true;
}

}  // namespace platform
