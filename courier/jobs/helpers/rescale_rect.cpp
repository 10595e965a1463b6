/*
 * Keeps a picture rectangle in proportion when its reference size changes; an old reference of 0
 * leaves the rectangle as it is and just adopts the new size.
 */
#include "courier/jobs/helpers/rescale_rect.h"

#include <algorithm>
#include <cmath>

void RescaleRect(PictureRect& rect, std::int32_t& refWidth, std::int32_t& refHeight, std::int32_t newWidth,
                 std::int32_t newHeight) {
  // The product is taken in 64 bits: 65536 x 65536 would not fit in 32.
  if (std::int64_t(newWidth) * newHeight == 0) return;
  if (std::int64_t(refWidth) * refHeight != 0) {
    // From 640 to 320 the scale is 2, so 101 becomes 50.5 and is cut to 50.
    const double xScale = double(refWidth) / newWidth;
    const double yScale = double(refHeight) / newHeight;
    // Truncated like the integer cast, but held inside the 32-bit range.
    const auto scaled = [](std::int32_t value, double scale) {
      return static_cast<std::int32_t>(std::clamp(std::trunc(value / scale), -2147483648.0, 2147483647.0));
    };
    rect.left = scaled(rect.left, xScale);
    rect.right = scaled(rect.right, xScale);
    rect.top = scaled(rect.top, yScale);
    rect.bottom = scaled(rect.bottom, yScale);
  }
  refWidth = newWidth;
  refHeight = newHeight;
}
