#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/color.h"

namespace ui {

// A 24-bit picture kept as device-independent rows: 3 bytes per pixel in the order blue,
// green, red, each row padded to a multiple of 4 bytes, rows from the top down. A pixel read
// as (blue << 16) | (green << 8) | red compares directly with a TColor.
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height);
  // Copies the pixels only; the change handler stays with its bitmap.
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);

  static int RowStride(int width) { return (width * 3 + 3) & ~3; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  int Stride() const { return RowStride(width_); }
  // Sets the size; the pixels become black. Negative sizes count as 0.
  void SetSize(int width, int height);

  std::uint8_t* ScanLine(int y) { return rows_.data() + static_cast<std::size_t>(y) * Stride(); }
  const std::uint8_t* ScanLine(int y) const { return rows_.data() + static_cast<std::size_t>(y) * Stride(); }
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);
  void FillRect(const QRect& rect, TColor color);

  // Reads any picture file Qt reads (BMP for skins) and converts it to 24 bits. False and an
  // unchanged bitmap when the file cannot be read.
  bool LoadFromFile(const QString& path);
  // A complete picture file image in memory (a BMP stream).
  bool LoadFromMemory(const QByteArray& data);
  bool SaveToFile(const QString& path) const;
  QByteArray SaveToBmp() const;

  // Copies other's pixels and raises the change notification.
  void Assign(const TBitmap& other);
  // This bitmap becomes other stretched to width × height by a plain pixel copy (nearest
  // pixel, no blending, so cut colours stay exact).
  void StretchFrom(const TBitmap& other, int width, int height);
  // Copies a rectangle of other to (x, y), clipped to both bitmaps.
  void CopyRect(int x, int y, const TBitmap& other, const QRect& source);

  // A QImage sharing the rows (valid until the bitmap changes), and a deep conversion back.
  QImage View() const;
  QImage ToImage() const { return View().copy(); }
  // A QImage drawing straight into the rows (for QPainter); valid until the size changes.
  QImage EditView();
  void FromImage(const QImage& image);

  // The change notification: raised by Assign, the loads and Changed.
  std::function<void()> OnChange;
  void Changed() {
    if (OnChange) OnChange();
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> rows_;
};

}  // namespace ui
