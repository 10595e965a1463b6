#pragma once

#include <string>

namespace trackvault {

// File systems on which iPods come; other mounts are never looked into.
bool IsDeviceFileSystem(const std::string& fsType);

}  // namespace trackvault
