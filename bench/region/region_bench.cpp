// Building a window region from a skin picture: ours (runs of the raw rows, banded, handed to
// the region in one step) against Qt's own mask-to-region conversion of the same picture.
//   region_bench [SIZE=1224] [ROUNDS=20]
// Prints "region_build ratio: X" (our time over Qt's) and "region_rects ratio: X".

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "skin/sspublic.h"
#include "ui/bitmap.h"

namespace {

// A skin of the usual kind: rounded outline, a round cut-out and a notched edge.
ui::TBitmap MakeSkin(int size) {
  QImage image(size, size, QImage::Format_RGB888);
  image.fill(QColor(255, 0, 255));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 48, 60));
  p.drawRoundedRect(QRect(0, 0, size, size), size / 12, size / 12);
  p.setBrush(QColor(255, 0, 255));
  p.drawEllipse(QPoint(size * 3 / 4, size / 4), size / 10, size / 10);
  for (int i = 0; i < 8; ++i) p.drawRect(QRect(0, size / 3 + i * size / 24, size / 30, size / 48));
  p.setBrush(QColor(70, 130, 200));
  p.drawRect(QRect(size / 10, size / 10, size / 2, size / 20));
  p.end();
  ui::TBitmap b;
  b.FromImage(image);
  return b;
}

template <class F>
double BestSeconds(int rounds, F&& f) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc > 1 ? std::max(8, std::atoi(argv[1])) : 1224;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const ui::TBitmap skin = MakeSkin(size);
  const QImage picture = skin.View();

  QRegion ours, theirs;
  const double oursSeconds = BestSeconds(rounds, [&] { ours = Sspublic::BuildRegion(skin, ui::clFuchsia); });
  const double qtSeconds = BestSeconds(rounds, [&] {
    QImage mask = picture.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskInColor);
    theirs = QRegion(QBitmap::fromImage(mask));
  });
  if (!(ours ^ theirs).isEmpty()) {
    std::fprintf(stderr, "regions differ\n");
    return 1;
  }
  std::printf("picture %dx%d, ours %.3f ms, Qt %.3f ms, %d and %d rectangles\n", size, size,
              oursSeconds * 1e3, qtSeconds * 1e3, ours.rectCount(), theirs.rectCount());
  std::printf("region_build ratio: %.3f\n", oursSeconds / qtSeconds);
  std::printf("region_rects ratio: %.3f\n",
              static_cast<double>(ours.rectCount()) / std::max(1, theirs.rectCount()));
  return 0;
}
