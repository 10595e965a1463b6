#pragma once

#include <string>
#include <string_view>

// Binary property lists ("bplist00"), as a phone may keep its ringtone list, read and written
// through libplist. The list module edits their XML form, which libplist gives and takes.

inline constexpr std::string_view kBinaryPlistMagic = "bplist00";

bool IsBinaryPlist(std::string_view data);

// The XML form of a binary list; false when the list is damaged, or nests deeper than
// `maxNesting` or holds more than `maxNodes` values once its shared objects are spelled out,
// which libplist's recursive reader would follow without end. Checked before libplist reads it.
bool BinaryPlistToXml(std::string_view binary, int maxNesting, std::size_t maxNodes, std::string* xml);

// The binary form of an XML list that libplist reads; false when it does not read it, or when
// the binary form does not read back as the same values.
bool XmlPlistToBinary(std::string_view xml, std::string* binary);

// True when the binary list (within the limits above) and the XML list hold the same values, by
// libplist's reading of both: the same types, texts, numbers, dates to the microsecond, and
// dict keys in the same order. The XML form cannot carry everything a binary list can (a
// fraction of a second, a unique id; a control character has no XML form at all, so such a list
// is not read), and a list that would lose something must not be written back.
bool SamePlistValues(std::string_view binary, int maxNesting, std::size_t maxNodes, std::string_view xml);
