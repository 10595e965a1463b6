#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <string>

namespace trackvault {

// The "<artist>/<album>" folders under `target` that a library export goes into, made where
// missing ("Unknown Artist", "Unknown Album" for empty names); empty when they cannot be made.
std::string LibraryFolder(const std::string& target, const std::string& artist, const std::string& album);
// Copies the device's file open as `sourceFd` (named `source`, for its extension) into `into`
// under a new name made from `base` and that extension, never over a file there. A result code
// of the device interface.
std::uint8_t ExportCopy(int sourceFd, const std::string& source, const std::string& into,
                        const std::string& base);
// Writes the picture as a BMP file into `into` under a new name made from `base`.
std::uint8_t ExportPicture(const std::string& into, const std::string& base, const std::uint8_t* pixels,
                           int width, int height, int stride, int channels);
// Writes `picture` fitted into `width` x `height`, keeping its proportions, as the BMP file `file`.
std::uint8_t ExportFitted(GdkPixbuf* picture, int width, int height, const std::string& file);

}  // namespace trackvault
