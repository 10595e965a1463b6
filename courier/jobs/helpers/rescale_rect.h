#pragma once

#include <cstdint>

#include "plug/ff_media_records.h"

// Rescales an item's picture rectangle from the reference size to a new size, which then
// becomes the reference. Nothing happens for a new size of 0.
void RescaleRect(PictureRect& rect, std::int32_t& refWidth, std::int32_t& refHeight, std::int32_t newWidth,
                 std::int32_t newHeight);
