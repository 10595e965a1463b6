#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace trackvault {

// Bytes an unprivileged writer may still use on the file system holding `root`; empty when
// it cannot be told.
std::optional<std::uint64_t> FreeBytesOf(const std::string& root);

// The size of the file system holding `root`, what an unprivileged writer may still use of it,
// and what is in use; empty when it cannot be told.
struct FileSystemSpace {
  std::uint64_t total = 0, available = 0, used = 0;
};
std::optional<FileSystemSpace> SpaceOf(const std::string& root);

// Tests stand in for the file system's answer (a full device without making one); an empty
// function restores the real one.
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::string& root)>;
void SetFreeSpaceProbe(FreeSpaceProbe probe);
// The same for SpaceOf: a file system that other programs write to meanwhile never holds still.
using SpaceProbe = std::function<std::optional<FileSystemSpace>(const std::string& root)>;
void SetSpaceProbe(SpaceProbe probe);

}  // namespace trackvault
