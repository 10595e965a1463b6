/*
 * Tests how a picture becomes a window outline. OpaqueRuns finds the visible stretches in one row
 * of pixels, and BuildRegion makes a QRegion from a whole bitmap. Only pixels exactly equal to the
 * given colour are cut. The last test takes Qt's own mask conversion as the reference.
 */
#include <gtest/gtest.h>

#include <QBitmap>
#include <QRegion>

#include "skin/sspublic.h"
#include "skin_fixture.h"

namespace {

using Runs = std::vector<std::pair<int, int>>;

// Lays pixels out as three bytes each in the order blue, green, red, with no padding at the end.
std::vector<std::uint8_t> Row(const std::vector<ui::TColor>& pixels) {
  std::vector<std::uint8_t> row;
  for (ui::TColor c : pixels) {
    row.push_back(ui::GetBValue(c));
    row.push_back(ui::GetGValue(c));
    row.push_back(ui::GetRValue(c));
  }
  return row;
}

TEST(Region, RunsOfARow) {
  constexpr ui::TColor M = ui::clFuchsia, K = 0x000000, N = ui::RGB(254, 0, 255);
  struct Case {
    const char* name;
    std::vector<ui::TColor> pixels;
    ui::TColor transparent;
    Runs runs;
  };
  // A run holds its first column and the one after its last: in M K K K M columns 1 to 3 are kept,
  // giving {1, 4}. N differs from magenta by one step of red and stays.
  const Case cases[] = {
      {"cut corners", {M, K, K, K, M}, M, {{1, 4}}},
      {"near magenta stays", {M, N, M}, M, {{1, 2}}},
      {"last column kept", {M, K, K}, M, {{1, 3}}},
      {"two runs", {K, M, M, K, K}, M, {{0, 1}, {3, 5}}},
      {"all transparent", {M, M, M}, M, {}},
      {"colour no pixel has", {M, K, M}, 0x80000005, {{0, 3}}},
      {"empty row", {}, M, {}},
  };
  for (const auto& c : cases) {
    auto row = Row(c.pixels);
    EXPECT_EQ(Sspublic::OpaqueRuns(row.data(), static_cast<int>(c.pixels.size()), c.transparent), c.runs)
        << c.name;
  }
}

TEST(Region, PictureWithMagentaCornersLosesExactlyThem) {
  ui::TBitmap b = Picture(400, 300, 0x336699);
  for (auto [x, y] : {std::pair{0, 0}, {399, 0}, {0, 299}, {399, 299}}) b.SetPixel(x, y, ui::clFuchsia);
  b.SetPixel(200, 0, ui::RGB(254, 0, 255));
  QRegion r = Sspublic::BuildRegion(b, ui::clFuchsia);
  EXPECT_FALSE(r.contains(QPoint(0, 0)));
  EXPECT_FALSE(r.contains(QPoint(399, 299)));
  EXPECT_TRUE(r.contains(QPoint(200, 0)));
  EXPECT_TRUE(r.contains(QPoint(399, 150)));
  EXPECT_EQ(r.boundingRect(), QRect(0, 0, 400, 300));
  long area = 0;
  // The rectangles of a QRegion do not overlap, so their areas add up to the number of pixels
  // kept: 120000 - 4.
  for (const QRect& rect : r) area += static_cast<long>(rect.width()) * rect.height();
  EXPECT_EQ(area, 400L * 300 - 4);
  // Rows with equal runs share one band: top row, middle block, bottom row.
  EXPECT_LE(r.rectCount(), 5);
}

TEST(Region, EmptyAndUncutPictures) {
  EXPECT_TRUE(Sspublic::BuildRegion(Picture(50, 40, ui::clFuchsia), ui::clFuchsia).isEmpty());
  EXPECT_TRUE(Sspublic::BuildRegion(ui::TBitmap(), ui::clFuchsia).isEmpty());
  EXPECT_EQ(Sspublic::BuildRegion(Picture(50, 40, ui::clFuchsia), 0x80000005), QRegion(0, 0, 50, 40));
}

TEST(Region, MatchesQtMaskConversionOnAnIrregularOutline) {
  ui::TBitmap b = Picture(97, 61, ui::clFuchsia);
  // An ellipse about (48, 30) with scattered dots around it, so that many rows have several runs
  // and neighbouring rows differ.
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 97; ++x)
      if ((x - 48) * (x - 48) + (y - 30) * (y - 30) * 2 < 900 || ((x * 7 + y * 3) % 11 == 0))
        b.SetPixel(x, y, 0x204060);
  QImage image = b.ToImage();
  QImage mask = image.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskInColor);
  QRegion qt(QBitmap::fromImage(mask));
  QRegion ours = Sspublic::BuildRegion(b, ui::clFuchsia);
  // The exclusive or is empty only if both regions hold exactly the same pixels.
  EXPECT_TRUE((ours ^ qt).isEmpty());
  EXPECT_LE(ours.rectCount(), qt.rectCount());
}

}  // namespace
