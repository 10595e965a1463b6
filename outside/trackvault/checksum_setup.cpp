#include "outside/trackvault/checksum_setup.h"

#include <sys/stat.h>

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

bool NeedsChecksum(Itdb_IpodGeneration generation) {
  switch (generation) {
    case ITDB_IPOD_GENERATION_CLASSIC_1:
    case ITDB_IPOD_GENERATION_CLASSIC_2:
    case ITDB_IPOD_GENERATION_CLASSIC_3:
    case ITDB_IPOD_GENERATION_NANO_3:
    case ITDB_IPOD_GENERATION_NANO_4:
    case ITDB_IPOD_GENERATION_NANO_5:
    case ITDB_IPOD_GENERATION_NANO_6:
      return true;
    default:
      return false;
  }
}

std::string MissingChecksumSetup(Itdb_IpodGeneration generation, const std::string& firewireGuid,
                                 const std::string& deviceFolder) {
  if (!NeedsChecksum(generation) || !firewireGuid.empty() || HasSysInfoExtended(deviceFolder)) return {};
  return kSysInfoExtendedMissingText;
}

}  // namespace trackvault
