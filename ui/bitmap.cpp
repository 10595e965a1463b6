/*
 * Holds a picture as padded blue-green-red rows and moves pixels between those rows, QImage and
 * picture files. Files and memory streams are decoded by Qt, pass through FromImage into the rows
 * and then raise the change notification. Saving goes the other way, through a deep copy of View.
 * Drawing, resizing, stretching and rectangle copies raise no notification, so whoever uses them
 * calls Changed when listeners should know.
 */
#include "ui/bitmap.h"

#include <QBuffer>
#include <algorithm>
#include <cstring>

namespace ui {

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

TBitmap::TBitmap(const TBitmap& other) : width_(other.width_), height_(other.height_), rows_(other.rows_) {}

// Leaves OnChange alone and does not raise it; Assign is the notifying form. Declaring the copy
// operations suppresses the implicit move, so the std::move in StretchFrom lands here too and
// copies.
TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) {
    width_ = other.width_;
    height_ = other.height_;
    rows_ = other.rows_;
  }
  return *this;
}

void TBitmap::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // Stride reads width_, so the new width must already be set. A 5 by 2 bitmap has 15 pixel bytes
  // a row, padded to 16, so 32 bytes in all.
  rows_.assign(static_cast<std::size_t>(Stride()) * height_, 0);
}

TColor TBitmap::Pixel(int x, int y) const {
  // Outside the bitmap the answer is 0, which cannot be told from a black pixel.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const std::uint8_t* p = ScanLine(y) + x * 3;
  return (static_cast<TColor>(p[0]) << 16) | (static_cast<TColor>(p[1]) << 8) | p[2];
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = ScanLine(y) + x * 3;
  p[0] = GetBValue(color);
  p[1] = GetGValue(color);
  p[2] = GetRValue(color);
}

void TBitmap::FillRect(const QRect& rect, TColor color) {
  // Without any overlap the result is a null rectangle with top 0 and bottom -1, so the loop below
  // does not run. Otherwise bottom is the last row inside, hence the <= in the loop.
  QRect r = rect.intersected(QRect(0, 0, width_, height_));
  for (int y = r.top(); y <= r.bottom(); ++y) {
    std::uint8_t* p = ScanLine(y) + r.left() * 3;
    for (int x = 0; x < r.width(); ++x, p += 3) {
      p[0] = GetBValue(color);
      p[1] = GetGValue(color);
      p[2] = GetRValue(color);
    }
  }
}

QImage TBitmap::View() const {
  if (Empty()) return QImage();
  // The rows are exactly Qt's BGR888 layout, with the same 4-byte row padding allowed.
  return QImage(rows_.data(), width_, height_, Stride(), QImage::Format_BGR888);
}

QImage TBitmap::EditView() {
  if (Empty()) return QImage();
  // Here data() is not const, so QImage writes into the rows directly.
  return QImage(rows_.data(), width_, height_, Stride(), QImage::Format_BGR888);
}

void TBitmap::FromImage(const QImage& image) {
  if (image.isNull()) {
    SetSize(0, 0);
    return;
  }
  // Rows are copied one at a time and without padding, so the two strides need not agree; the
  // padding here stays 0 from SetSize.
  QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  SetSize(bgr.width(), bgr.height());
  for (int y = 0; y < height_; ++y)
    std::memcpy(ScanLine(y), bgr.constScanLine(y), static_cast<std::size_t>(width_) * 3);
}

bool TBitmap::LoadFromFile(const QString& path) {
  QImage image;
  if (!image.load(path)) return false;
  FromImage(image);
  Changed();
  return true;
}

bool TBitmap::LoadFromMemory(const QByteArray& data) {
  QImage image;
  if (!image.loadFromData(data)) return false;
  FromImage(image);
  Changed();
  return true;
}

bool TBitmap::SaveToFile(const QString& path) const { return !Empty() && ToImage().save(path); }

QByteArray TBitmap::SaveToBmp() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!Empty()) ToImage().save(&buffer, "BMP");
  return bytes;
}

void TBitmap::Assign(const TBitmap& other) {
  // Assigning a bitmap to itself copies nothing but still notifies.
  if (this != &other) *this = other;
  Changed();
}

void TBitmap::StretchFrom(const TBitmap& other, int width, int height) {
  // Built apart from this bitmap, so other may be this bitmap itself. An empty other leaves the
  // result black at the requested size.
  TBitmap out(width, height);
  if (!other.Empty()) {
    // Source column for each target column, worked out once for all rows. Stretching 3 pixels to 6
    // gives 0, 0, 1, 1, 2, 2. The 64-bit product cannot overflow, and rounding down keeps the
    // index below the source width.
    std::vector<int> sx(static_cast<std::size_t>(out.width_));
    for (int x = 0; x < out.width_; ++x)
      sx[x] = static_cast<int>(static_cast<std::int64_t>(x) * other.width_ / out.width_);
    for (int y = 0; y < out.height_; ++y) {
      const std::uint8_t* src =
          other.ScanLine(static_cast<int>(static_cast<std::int64_t>(y) * other.height_ / out.height_));
      std::uint8_t* dst = out.ScanLine(y);
      for (int x = 0; x < out.width_; ++x) std::memcpy(dst + x * 3, src + sx[x] * 3, 3);
    }
  }
  *this = std::move(out);
}

void TBitmap::CopyRect(int x, int y, const TBitmap& other, const QRect& source) {
  QRect src = source.intersected(QRect(0, 0, other.width_, other.height_));
  if (src.isEmpty()) return;
  // Shift the destination by however much the source was clipped.
  x += src.left() - source.left();
  // With x = 5 and a source starting at -2, clipping moves the source to 0 and x to 7, so the
  // remaining pixels land where they would have without clipping.
  y += src.top() - source.top();
  QRect dst = QRect(x, y, src.width(), src.height()).intersected(QRect(0, 0, width_, height_));
  if (dst.isEmpty()) return;
  // Clipping at the target skips source pixels as well: with x = -3 the target starts at 0 and
  // reading starts 3 pixels further right.
  int sx = src.left() + (dst.left() - x);
  int sy = src.top() + (dst.top() - y);
  for (int row = 0; row < dst.height(); ++row)
    std::memcpy(ScanLine(dst.top() + row) + dst.left() * 3, other.ScanLine(sy + row) + sx * 3,
                static_cast<std::size_t>(dst.width()) * 3);
}

}  // namespace ui
