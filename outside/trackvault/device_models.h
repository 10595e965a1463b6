#pragma once

#include <gpod/itdb.h>

#include <cstdint>

namespace trackvault {

// The model code of the device model table for libgpod's generation; 0 for one it lacks.
std::int8_t ModelCodeOf(Itdb_IpodGeneration generation);
// Whether the generation runs iOS (an iPod touch, an iPhone, an iPad).
bool IsIosGeneration(Itdb_IpodGeneration generation);

}  // namespace trackvault
