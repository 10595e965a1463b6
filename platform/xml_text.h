#pragma once

#include <string>
#include <string_view>

namespace platform {

// True when `text` is UTF-8 that an XML 1.0 document can hold: every sequence well formed
// (no overlong forms, surrogates or values above U+10FFFF), no NUL, no control character but
// tab, line feed and carriage return, no U+FFFE or U+FFFF. TinyXML trusts the lead byte of
// each sequence and reads past the end of a text that stops inside one, so every text must
// pass this before it is parsed.
bool IsXmlText(std::string_view text);

// True when `code` is a character that XML 1.0 allows, as text or as a character reference.
bool IsXmlChar(char32_t code);

// True when no element of `text` is nested deeper than `maxDepth` and none carries more than
// `maxAttributes` attributes. TinyXML parses, prints and frees elements recursively and checks
// each new attribute against all earlier ones of its element, so a hostile file must be
// refused before it reaches the parser. Comments, CDATA sections, declarations and quoted
// attribute values are skipped as the parser skips them; malformed text is left for the
// parser to refuse.
bool XmlShapeWithin(std::string_view text, int maxDepth, int maxAttributes);

// Appends `text` escaped for XML text or a quoted attribute value: the five markup
// characters as entities, tab, line feed and carriage return as character references (so
// that neither attribute normalisation nor line-end handling changes them). The text must
// pass IsXmlText: other control characters have no form in XML 1.0.
void XmlEscape(std::string_view text, std::string* out);

}  // namespace platform
