/*
 * Turns a picture's opaque pixels into a window outline and applies it. Each row is split into
 * runs, equal neighbouring rows merge into bands, and the bands become a region. SetBitmapWindow
 * stores that region as a property of the window and then cuts by mask or by translucency;
 * PaintRegion reads the property back, so callers need not know which way was taken.
 */
#include "skin/sspublic.h"

#include <QGuiApplication>
#include <QPainter>
#include <QVariant>
#include <QWidget>

namespace Sspublic {

namespace {

constexpr char kRegionProperty[] = "suiteSkinRegion";

}  // namespace

// With T as the transparent colour, the row T T A A T A gives (2, 4) and (5, 6). A colour that can
// match nothing gives one run over the whole row, and a fully transparent row gives none.
std::vector<std::pair<int, int>> OpaqueRuns(const std::uint8_t* row, int width, ui::TColor transparent) {
  std::vector<std::pair<int, int>> runs;
  const std::uint8_t tb = ui::GetBValue(transparent), tg = ui::GetGValue(transparent),
                     tr = ui::GetRValue(transparent);
  // A colour with a high byte set (a system colour value) matches no pixel.
  const bool matchable = (transparent >> 24) == 0;
  int x = 0;
  while (x < width) {
    while (x < width && matchable && row[x * 3] == tb && row[x * 3 + 1] == tg && row[x * 3 + 2] == tr) ++x;
    if (x >= width) break;
    int start = x;
    while (x < width && !(matchable && row[x * 3] == tb && row[x * 3 + 1] == tg && row[x * 3 + 2] == tr)) ++x;
    runs.emplace_back(start, x);
  }
  return runs;
}

QRegion BuildRegion(const ui::TBitmap& bitmap, ui::TColor transparent) {
  std::vector<QRect> rects;
  std::vector<std::pair<int, int>> band;  // runs of the open band
  int bandTop = 0;
  auto closeBand = [&](int bottom) {
    // QRect's corner points are inclusive, hence the - 1: the run (2, 4) in a band from row 0 up
    // to bottom 3 becomes columns 2 to 3, rows 0 to 2.
    for (auto [x0, x1] : band) rects.emplace_back(QPoint(x0, bandTop), QPoint(x1 - 1, bottom - 1));
  };
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::vector<std::pair<int, int>> runs = OpaqueRuns(bitmap.ScanLine(y), bitmap.Width(), transparent);
    if (y > 0 && runs == band) continue;
    closeBand(y);
    band = std::move(runs);
    bandTop = y;
  }
  // The loop closes a band only when a differing row follows, so the last one is closed here.
  closeBand(bitmap.Height());
  QRegion region;
  // The rectangles are y-x banded and do not overlap, which is what setRects expects.
  if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
  return region;
}

namespace {
TopLevelShape g_shape = TopLevelShape::Auto;  // main thread only, like the windows
}  // namespace

void SetTopLevelShape(TopLevelShape shape) { g_shape = shape; }

bool TopLevelShapesByTranslucency() {
  if (g_shape != TopLevelShape::Auto) return g_shape == TopLevelShape::Translucent;
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void SetBitmapWindow(QWidget* window, const ui::TBitmap& bitmap, ui::TColor transparent) {
  if (!window) return;
  QRegion region = BuildRegion(bitmap, transparent);
  // Stored before the choice below, so the outline can be read back whichever way the window is
  // cut.
  window->setProperty(kRegionProperty, QVariant::fromValue(region));
  if (window->isWindow() && TopLevelShapesByTranslucency()) {
    window->setAttribute(Qt::WA_TranslucentBackground, true);
    window->clearMask();
  } else if (region.isEmpty()) {
    // A mask outside the window: nothing of it shows.
    window->setMask(QRegion(-2, -2, 1, 1));
  } else {
    window->setMask(region);
  }
  window->update();
}

// Setting an invalid QVariant removes the dynamic property, and PaintRegion then reports no
// outline.
void ResetWindow(QWidget* window) {
  if (!window) return;
  window->setProperty(kRegionProperty, QVariant());
  window->clearMask();
  window->update();
}

// The region may be null when only the answer matters; it is left untouched on false.
bool PaintRegion(const QWidget* window, QRegion* region) {
  if (!window) return false;
  QVariant v = window->property(kRegionProperty);
  if (!v.isValid()) return false;
  if (region) *region = v.value<QRegion>();
  return true;
}

void DoTrans(QPainter& painter, QWidget* control) {
  if (!control || !control->parentWidget()) return;
  QWidget* parent = control->parentWidget();
  painter.save();
  painter.translate(-control->x(), -control->y());
  painter.setClipRect(QRect(0, 0, parent->width(), parent->height()), Qt::IntersectClip);
  // Children are left out, so the control does not draw itself again while it paints.
  parent->render(&painter, QPoint(), QRegion(control->geometry()), QWidget::DrawWindowBackground);
  painter.restore();
}

void PlaceControl(QWidget* control, QPoint point) {
  if (control) control->move(point);
}

void PlaceControl(QWidget* control, const QRect& rect) {
  if (control) control->setGeometry(rect);
}

}  // namespace Sspublic
