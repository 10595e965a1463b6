#pragma once

#include <string>

namespace ffmedia {

// The first file of the disc at `path` that libdvdread would open and that is no regular file
// (a FIFO, a device node, a socket, also behind a link), since opening one would wait for ever;
// empty when there is none. The disc itself may be a folder, an image file or a disc drive.
std::string OddDiscFile(const std::string& path);

}  // namespace ffmedia
