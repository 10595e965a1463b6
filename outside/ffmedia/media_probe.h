#pragma once

#include <string>

#include "plug/ff_media_records.h"

namespace ffmedia {

// Fills `info` (zeroed first) from a local file or a "dvd:" address. False, with the reason
// in `log`, when the source cannot be read or has neither audio nor moving pictures.
bool ProbeMedia(const std::string& address, MediaProbeInfo* info, std::string* log);

}  // namespace ffmedia
