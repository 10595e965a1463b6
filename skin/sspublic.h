#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <vector>

#include "ui/bitmap.h"
#include "ui/color.h"

class QPainter;
class QWidget;

// Region routines shared by the skinned form and the skinned buttons, and two placement helpers.
namespace Sspublic {

// The opaque runs of one row of 24-bit pixels (blue, green, red): each maximal run of pixels
// whose colour is not `transparent` as the half-open column range [first, second).
std::vector<std::pair<int, int>> OpaqueRuns(const std::uint8_t* row, int width, ui::TColor transparent);

// The region of a picture's pixels that are not `transparent`, built in one step from the
// rows' runs: rows with equal runs share one band, and the bands are handed to the region
// whole instead of uniting rectangles one at a time.
QRegion BuildRegion(const ui::TBitmap& bitmap, ui::TColor transparent);

// Whether top-level windows here are cut by painting their cut pixels clear (the window system
// ignores shapes of top-level windows, as on Wayland) instead of by a window mask. A window
// cut this way must get its picture before it is first shown, so its surface has an alpha
// channel.
bool TopLevelShapesByTranslucency();
// Overrides the choice above (tests exercise both ways on any platform).
enum class TopLevelShape { Auto, Mask, Translucent };
void SetTopLevelShape(TopLevelShape shape);

// Sets the window's outline to the picture's non-transparent pixels. A top-level window on a
// window system without shapes becomes translucent and keeps the region as its painted outline
// (see PaintRegion); every other window gets it as its mask. An empty region hides the window
// completely (an empty mask would mean no mask at all).
void SetBitmapWindow(QWidget* window, const ui::TBitmap& bitmap, ui::TColor transparent);
// Removes the outline: the window is rectangular again.
void ResetWindow(QWidget* window);
// The outline SetBitmapWindow gave a window; false when it has none.
bool PaintRegion(const QWidget* window, QRegion* region);

// Paints the control's parent background into the painter, exactly under the control.
void DoTrans(QPainter& painter, QWidget* control);

void PlaceControl(QWidget* control, QPoint point);
void PlaceControl(QWidget* control, const QRect& rect);

}  // namespace Sspublic
