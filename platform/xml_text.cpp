/*
 * Checks text before it goes to an XML parser and escapes text for writing. IsXmlText decodes
 * UTF-8 strictly and asks IsXmlChar about each code point, while XmlShapeWithin scans the tags
 * without building a tree. A true result from the latter says only that its limits were not
 * exceeded, not that the markup is well formed.
 */
#include "platform/xml_text.h"

namespace platform {

namespace {

// Position just past `close` from `from`, or the end when it is missing.
std::size_t After(std::string_view text, std::size_t from, std::string_view close) {
  std::size_t at = text.find(close, from);
  return at == std::string_view::npos ? text.size() : at + close.size();
}

}  // namespace

bool IsXmlChar(char32_t code) {
  if (code < 0x20) return code == 0x09 || code == 0x0A || code == 0x0D;
  if (code >= 0xD800 && code <= 0xDFFF) return false;
  return code != 0xFFFE && code != 0xFFFF && code <= 0x10FFFF;
}

bool IsXmlText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    char32_t code;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;  // a continuation byte, or a lead byte of no valid sequence
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms of three and four bytes; two-byte ones are excluded by the lead range.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000)) return false;
    // This also stops what the lead ranges let through: ED A0 80 decodes to the surrogate 0xD800,
    // and F4 90 80 80 to 0x110000.
    if (!IsXmlChar(code)) return false;
    i += length;
  }
  return true;
}

// Working byte by byte is enough, since in UTF-8 the bytes of a longer sequence are all 0x80 or
// above and cannot match a case here. The result is added to what `out` already holds.
void XmlEscape(std::string_view text, std::string* out) {
  for (char c : text) {
    switch (c) {
      case '&':
        *out += "&amp;";
        break;
      case '<':
        *out += "&lt;";
        break;
      case '>':
        *out += "&gt;";
        break;
      case '"':
        *out += "&quot;";
        break;
      case '\'':
        *out += "&apos;";
        break;
      case '\t':
        *out += "&#x09;";
        break;
      case '\n':
        *out += "&#x0A;";
        break;
      case '\r':
        *out += "&#x0D;";
        break;
      default:
        *out += c;
    }
  }
}

bool XmlShapeWithin(std::string_view text, int maxDepth, int maxAttributes) {
  int depth = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    i = text.find('<', i);
    if (i == std::string_view::npos) break;
    std::string_view rest = text.substr(i);
    // Comments and CDATA must be tested before the plain "<!" case, which would end them at the
    // first ">" inside, as in "<!-- a > b -->".
    if (rest.starts_with("<!--")) {
      i = After(text, i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = After(text, i + 9, "]]>");
    } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
      i = After(text, i + 2, ">");
    } else if (rest.starts_with("</")) {
      // Stray end tags must not take the depth below zero, or they would make room for deeper
      // nesting later on.
      if (depth > 0) --depth;
      i = After(text, i + 2, ">");
    } else {
      // A start tag: find its end outside quoted values; "/>" closes it at once.
      std::size_t j = i + 1;
      char quote = 0;
      int attributes = 0;
      for (; j < text.size(); ++j) {
        char c = text[j];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=') {
          // Attributes are counted by their "=" outside quotes, so none of their names or values
          // are examined. The limit itself is allowed: with a maximum of 2, the third "=" fails.
          if (++attributes > maxAttributes) return false;
        } else if (c == '>') {
          break;
        }
      }
      if (j >= text.size()) break;
      // j is at least i + 1, so j - 1 stays inside the tag. With maxDepth 2, "<a><b>" passes and a
      // further "<c>" fails.
      if (text[j - 1] != '/' && ++depth > maxDepth) return false;
      i = j + 1;
    }
  }
  return true;
}

}  // namespace platform
