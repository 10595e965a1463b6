#pragma once

#include <QImage>
#include <QPainter>

#include "ui/bitmap.h"

// A picture of one colour with single pixels set.
inline ui::TBitmap Picture(int w, int h, ui::TColor fill) {
  ui::TBitmap b(w, h);
  b.FillRect(QRect(0, 0, w, h), fill);
  return b;
}

// A strip of `states` images of w × h, image i filled with the colour RGB(i * 60 + 20, 40, 80).
inline ui::TBitmap Strip(int w, int h, int states) {
  ui::TBitmap b(w * states, h);
  for (int i = 0; i < states; ++i)
    b.FillRect(QRect(i * w, 0, w, h), ui::RGB(static_cast<std::uint8_t>(i * 60 + 20), 40, 80));
  return b;
}
