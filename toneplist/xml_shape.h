#pragma once

#include <string_view>

// True when no element of `text` is nested deeper than `maxDepth` and none carries more than
// `maxAttributes` attributes. TinyXML parses, prints and frees elements recursively and checks
// each new attribute against all earlier ones of its element, so a hostile file must be
// refused before it reaches the parser. Comments, CDATA sections, declarations and quoted
// attribute values are skipped as the parser skips them; malformed text is left for the
// parser to refuse.
bool XmlShapeWithin(std::string_view text, int maxDepth, int maxAttributes);
