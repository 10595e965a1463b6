#include "outside/trackvault/checksum_setup.h"

#include <sys/stat.h>

#include "outside/trackvault/device_models.h"

namespace trackvault {

namespace {

// The file is taken as it stands: a link or a folder in its place is no SysInfoExtended.
bool HasSysInfoExtended(const std::string& deviceFolder) {
  if (deviceFolder.empty()) return false;
  struct stat info {};
  return lstat((deviceFolder + "/SysInfoExtended").c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         info.st_size > 0;
}

}  // namespace

std::string MissingChecksumSetup(Itdb_IpodGeneration generation, const std::string& firewireGuid,
                                 const std::string& deviceFolder) {
  if (!NeedsChecksum(generation) || !firewireGuid.empty() || HasSysInfoExtended(deviceFolder)) return {};
  return kSysInfoExtendedMissingText;
}

}  // namespace trackvault
