#pragma once

#include <cstdint>
#include <string>

// One ringtone a conversion made: the full path of its .m4r file and its trimmed length in
// whole seconds.
struct OutputInfo {
  std::u16string path;
  std::int32_t seconds = 0;
};
