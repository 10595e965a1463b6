#include "courier/jobs/helpers/bitmap_stream.h"

#include <cstring>
#include <limits>

namespace {

void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> MakeBitmapStream(std::int32_t width, std::int32_t height, bool topDown) {
  if (width <= 0 || height <= 0) return {};
  const std::uint64_t fileSize = BitmapHeaderSize() + std::uint64_t(width) * std::uint64_t(height) * 3;
  if (fileSize > std::numeric_limits<std::int32_t>::max()) return {};
  std::vector<std::uint8_t> bytes(BitmapHeaderSize(), 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put32(bytes, 2, static_cast<std::uint32_t>(fileSize));
  Put32(bytes, 10, BitmapHeaderSize());
  Put32(bytes, 14, 40);
  Put32(bytes, 18, static_cast<std::uint32_t>(width));
  Put32(bytes, 22, static_cast<std::uint32_t>(topDown ? -height : height));
  Put16(bytes, 26, 1);
  Put16(bytes, 28, 24);
  return bytes;
}
