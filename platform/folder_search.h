#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Attribute words as the system's file search reports them.
constexpr std::uint32_t kAttributeReadOnly = 0x01;
constexpr std::uint32_t kAttributeHidden = 0x02;
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeNormal = 0x80;

struct FoundFile {
  std::string name;          // the entry's own name, no folder
  std::uint32_t attributes;  // kAttributeDirectory alone for a plain folder
};

// Entries of `folder` whose names match the wildcard `pattern` ("*", "?"), compared without
// regard to case, sorted by name. "." and ".." are listed for "*" patterns, as the system's
// search lists them. A missing folder gives an empty list.
std::vector<FoundFile> FindFiles(const std::string& folder, const std::string& pattern);

// Case-insensitive wildcard match of one name.
bool MatchesPattern(const std::string& name, const std::string& pattern);

}  // namespace platform
