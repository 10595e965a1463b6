#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace trackvault {

// Bytes an unprivileged writer may still use on the file system holding `root`; empty when
// it cannot be told.
std::optional<std::uint64_t> FreeBytesOf(const std::string& root);

// Tests stand in for the file system's answer (a full device without making one); an empty
// function restores the real one.
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::string& root)>;
void SetFreeSpaceProbe(FreeSpaceProbe probe);

}  // namespace trackvault
