#pragma once

#include <gpod/itdb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace trackvault {

// A track's list (kIPodKind*) from libgpod's media type, and the media type a new track of a
// list gets.
std::uint32_t KindOfTrack(const Itdb_Track* track);
guint32 MediaTypeOf(std::uint32_t kind);

// What each list takes without conversion, by extension.
struct KindFiles {
  std::uint32_t kind;
  const char* description;
  std::vector<std::string> extensions;
};
const std::vector<KindFiles>& FileKinds();
const KindFiles* FilesOf(std::uint32_t kind);  // null for a list of no files
bool HasExtension(const KindFiles* files, const std::string& ext);

// The file type column's text for an extension, and a list's name.
const char* FileTypeName(const std::string& ext);
const char* CategoryText(std::uint32_t kind);

}  // namespace trackvault
