#pragma once

#include <cstdint>

namespace trackvault {

// A random 64-bit id for a new track or playlist of a database; safe from any thread.
std::uint64_t RandomId();

}  // namespace trackvault
