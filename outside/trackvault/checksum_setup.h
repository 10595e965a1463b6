#pragma once

#include <gpod/itdb.h>

#include <string>

namespace trackvault {

// What an iPod shows when libgpod could not sign its database.
inline constexpr char kSysInfoExtendedMissingText[] =
    "This iPod is read-only: its SysInfoExtended file is missing. Install libgpod-common and "
    "plug the iPod in again; that writes the file.";

// Why an iPod must not be written: its model needs a checksum, and libgpod lacks the key for
// it, which only a FirewireGuid in SysInfo or the SysInfoExtended file in the iPod's device
// folder (`deviceFolder`, written by libgpod-common's udev helper) gives. Empty when nothing
// is missing.
std::string MissingChecksumSetup(Itdb_IpodGeneration generation, const std::string& firewireGuid,
                                 const std::string& deviceFolder);

}  // namespace trackvault
