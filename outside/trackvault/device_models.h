#pragma once

#include <gpod/itdb.h>

#include <cstdint>
#include <string>

namespace trackvault {

// The model code of the device model table for libgpod's generation; 0 for one it lacks.
std::int8_t ModelCodeOf(Itdb_IpodGeneration generation);
// Whether the generation runs iOS (an iPod touch, an iPhone, an iPad).
bool IsIosGeneration(Itdb_IpodGeneration generation);
// Whether libgpod signs the database of the generation with a checksum, which the iPod checks
// before it shows any music: the iPod classic and the iPod nano from the third generation on
// (iOS devices keep databases of their own).
bool NeedsChecksum(Itdb_IpodGeneration generation);

}  // namespace trackvault

namespace trackvault {

// The model code and a model name for a phone's product type ("iPhone3,1"); 0 and the product
// type itself for one the table lacks.
std::int8_t ModelCodeOfProductType(const std::string& productType);
std::string ModelNameOfProductType(const std::string& productType);

}  // namespace trackvault
