#pragma once

#include <cstdint>
#include <string>

namespace trackvault {

// The bytes of the regular files under `folder`, `depth` folders down at most 8.
std::uint64_t FolderBytes(const std::string& folder, int depth);
// The file name of `path` without its extension.
std::string Stem(const std::string& path);
bool IsRegularFile(const std::string& path, std::uint64_t* size = nullptr);
bool IsFolder(const std::string& path);

}  // namespace trackvault
