#pragma once

#include <cstddef>
#include <string>

namespace trackvault {

// Writes `size` bytes as a new file beside `path` and renames it over `path` once complete
// and flushed; on failure the new file is removed and `path` keeps what it held.
bool WriteFileReplacing(const std::string& path, const void* data, std::size_t size);
// Copies the file `from` to `to` the same way.
bool CopyFileReplacing(const std::string& from, const std::string& to);
// Copies the file `from` into the open descriptor `toFd` (not closed here).
bool CopyInto(const std::string& from, int toFd);
// Copies what is left of the open descriptor `fromFd` into `toFd` (neither is closed here).
bool CopyFdInto(int fromFd, int toFd);

}  // namespace trackvault
