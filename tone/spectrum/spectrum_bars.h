#pragma once

#include <QRect>
#include <cstdint>
#include <vector>

class QImage;

// The bars of a spectrum over a width x height area: bar i spans x from i * (barWidth + 1)
// for barWidth = (width - count) / count pixels, rising from the bottom by
// height * value / fullScale. Bars of no width or no height are left out, as is everything
// when count or fullScale is not positive.
std::vector<QRect> SpectrumBarRects(std::int32_t width, std::int32_t height, std::int32_t count,
                                    std::int32_t fullScale, const std::int32_t* values);

// Fills the bars on the image in a 0x00BBGGRR colour.
void PaintSpectrumBars(QImage* image, const std::vector<QRect>& bars, std::uint32_t colour);
