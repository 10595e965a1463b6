#pragma once

#include <string_view>

// True when no element of `text` is nested deeper than `maxDepth`. TinyXML parses, prints and
// frees elements recursively, so a hostile file must be refused before it reaches the parser.
// Comments, CDATA sections, declarations and quoted attribute values are skipped as the
// parser skips them; malformed text is left for the parser to refuse.
bool XmlNestingWithin(std::string_view text, int maxDepth);
