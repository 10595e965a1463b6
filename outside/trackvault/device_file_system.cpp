/*
 * Picks out device mounts by an exact, case-sensitive comparison, so "VFAT" does not match.
 */
#include "outside/trackvault/device_file_system.h"

namespace trackvault {

bool IsDeviceFileSystem(const std::string& fsType) {
  return fsType == "vfat" || fsType == "msdos" || fsType == "hfsplus" || fsType == "hfs" || fsType == "exfat";
}

}  // namespace trackvault
