#pragma once

#include <string_view>

class TiXmlDocument;

// True when `document`, which TinyXML parsed from `text` with white space kept, holds what
// any XML reader takes from `text` and prints back (through PlistPrinter) as the same:
// every element without child elements has the same text in TinyXML as in the file itself
// (TinyXML keeps only the first piece of a text split by a comment, drops texts of white
// space alone and passes unknown entities through), no element mixes child elements with
// text, and every text and attribute value can be written in XML 1.0. A list that fails
// this cannot be saved without changing names under other readers, so it is not loaded.
bool PrintsFaithfully(std::string_view text, const TiXmlDocument& document);
