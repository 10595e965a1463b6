#pragma once

#include <string>
#include <vector>

namespace platform {

struct MountEntry {
  std::string point;   // mount point, octal escapes undone
  std::string fsType;  // "vfat", "hfsplus", ...
};

// The mounted file systems listed in a mounts table ("/proc/self/mounts" format).
std::vector<MountEntry> ReadMountTable(const std::string& path);
// The same for the text of such a table.
std::vector<MountEntry> ParseMountTable(const std::string& text);
// The mount that holds `path` (longest matching mount point); empty when none does.
MountEntry MountOf(const std::vector<MountEntry>& mounts, const std::string& path);

}  // namespace platform
