#pragma once

#include <cstdint>
#include <string>

namespace trackvault {

// Writes a 24-bit bottom-up BMP from rows of RGB (or RGBA) pixels, as a new file that then
// replaces `path`. False on any failure, with `path` untouched.
bool WriteBmpFile(const std::string& path, const std::uint8_t* pixels, int width, int height, int rowStride,
                  int channels);

}  // namespace trackvault
