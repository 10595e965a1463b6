#pragma once

#include <string>

namespace platform {

// The UDF volume label of a disc (a mounted folder or a device), empty for other volumes.
std::u16string GetUdfVolumeLabel(const std::u16string& drive);

}  // namespace platform
