/*
 * Builds the complete image in memory, headers first and then the pixel rows, and hands it to
 * WriteFileReplacing in a single call, so bad arguments are refused before the target is touched.
 */
#include "outside/trackvault/bmp_file.h"

#include <cstdio>
#include <vector>

#include "outside/trackvault/atomic_file.h"

namespace trackvault {

namespace {

// Low byte first, as BMP requires: 0x1234 becomes 34 12. Put32 relies on this and sends its low
// half first.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

bool WriteBmpFile(const std::string& path, const std::uint8_t* pixels, int width, int height, int rowStride,
                  int channels) {
  if (pixels == nullptr || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
  // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes and gets 16.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> out;
  out.reserve(54 + imageBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + imageBytes);
  Put32(out, 0);
  // The pixels start after the 14-byte file header and the 40-byte info header.
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, imageBytes);
  // Pixels per metre, about 72 per inch.
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowStride);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
      // BMP stores blue, green, red; a fourth channel is skipped.
      out.push_back(p[2]);
      out.push_back(p[1]);
      out.push_back(p[0]);
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  return WriteFileReplacing(path, out.data(), out.size());
}

}  // namespace trackvault
