#pragma once

#include <cstdint>
#include <vector>

// Bitmap files in memory for the preview frames: the headers come first, the frame's
// 24-bit pixel rows are written at offset BitmapHeaderSize() afterwards.

// A file header and an info header: 14 + 40 bytes.
constexpr std::int32_t BitmapHeaderSize() { return 54; }
// The 54 header bytes of a width x height 24-bit picture; rows are top-down when `topDown`.
// Empty for a size that is not positive or whose file would not fit 32 bits.
std::vector<std::uint8_t> MakeBitmapStream(std::int32_t width, std::int32_t height, bool topDown);
