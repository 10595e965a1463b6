/*
 * Turns band values into clipped rectangles first and fills them in one colour afterwards, so the
 * geometry needs no image.
 */
#include "tone/spectrum/spectrum_bars.h"

#include <QColor>
#include <QImage>
#include <QPainter>

std::vector<QRect> SpectrumBarRects(std::int32_t width, std::int32_t height, std::int32_t count,
                                    std::int32_t fullScale, const std::int32_t* values) {
  std::vector<QRect> bars;
  if (!values || count <= 0 || fullScale <= 0 || width <= 0 || height <= 0) return bars;
  // Each bar gives up one pixel as a gap: width 100 with 10 bars gives 9-pixel bars, 10 apart.
  const std::int32_t barWidth = (width - count) / count;
  if (barWidth <= 0) return bars;
  for (std::int32_t i = 0; i < count; ++i) {
    if (values[i] <= 0) continue;
    const std::int64_t left = std::int64_t{i} * (barWidth + 1);
    // The product is 64-bit so it cannot overflow; height 100, value 50 and full scale 200 give
    // top 75.
    const std::int64_t top = height - (std::int64_t{height} * values[i]) / fullScale;
    if (left >= width || top >= height) continue;
    // A value above fullScale makes top negative, so the bar is cut to full height.
    const std::int64_t clippedTop = top < 0 ? 0 : top;
    bars.emplace_back(static_cast<int>(left), static_cast<int>(clippedTop), barWidth,
                      static_cast<int>(height - clippedTop));
  }
  return bars;
}

void PaintSpectrumBars(QImage* image, const std::vector<QRect>& bars, std::uint32_t colour) {
  if (!image || image->isNull() || bars.empty()) return;
  const QColor fill(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  QPainter painter(image);
  for (const QRect& bar : bars) painter.fillRect(bar, fill);
}
