#pragma once

#include <string>

namespace trackvault {

// A name that came from a device (a title, an artist) made into one safe file name component:
// no separators, no control characters, no "." or "..", no leading dots or trailing blanks,
// at most kMaxNameBytes bytes of whole UTF-8 characters. Empty when nothing usable is left.
std::string SafeFileName(const std::string& name);
inline constexpr std::size_t kMaxNameBytes = 180;

// A file extension from a device path, lower-case letters and digits only ("mp3"); empty
// when the path has none or it is unusable.
std::string SafeExtension(const std::string& path);

// Creates a new file folder/base.ext (base (2).ext, base (3).ext ... when taken) without ever
// opening an existing file or following a link. Returns the open descriptor and the path, or
// -1 when no name could be created.
int CreateUniqueFile(const std::string& folder, const std::string& base, const std::string& ext,
                     std::string* path);

// Opens (creating when missing) the sub-folder `name` of `folder`, refusing a link or a file of
// that name. Returns the folder's path with a trailing "/", or empty.
std::string EnterSubFolder(const std::string& folder, const std::string& name);

}  // namespace trackvault
