#pragma once

#include <cstdint>
#include <string>

// One choice of a stream combo box.
struct StreamInfo {
  std::int32_t id = -1;  // stream id; -1 for "No Subtitle"
  std::string text;
};
