/*
 * Draws a headless tree in a scrolling widget, as rows with columns or as a grid of icon cells,
 * and turns mouse, keyboard and drop input into calls on that tree. The widget registers as the
 * tree's host, so model changes come back through the host callbacks and end in a repaint. Shown
 * nodes are flattened into rows_, which is rebuilt lazily after a structural change; painting, hit
 * testing and scroll ranges index that list, so EnsureRows has to run before it is read.
 * Rectangles are in viewport coordinates with the scroll offset already subtracted, and painting
 * and clicking share the same rectangle helpers, so what is drawn is also what reacts.
 */
#include "ui/virtual_tree_view.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QToolTip>
#include <algorithm>

namespace ui {

namespace {

// Also the width of the strip that holds a node's expand button, so it has to stay wider than the
// 10 pixel square plus its 2 pixel margin set in ExpandRect.
constexpr int kIndentStep = 16;
constexpr int kCheckSize = 14;
constexpr int kGap = 3;
constexpr QSize kDefaultIconCell(96, 100);

}  // namespace

// Header strip above the rows: draws the column captions and resizes columns by their edges.
class VirtualTreeHeader : public QWidget {
 public:
  // Mouse tracking delivers moves with no button held, which the resize cursor over a column edge
  // depends on. The view is still being constructed here, so only its pointer is kept.
  explicit VirtualTreeHeader(VirtualTreeView* view) : QWidget(view), view_(view) { setMouseTracking(true); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    auto& columns = view_->tree_.Columns();
    // The header does not scroll by itself; starting at the negative scroll value keeps the
    // captions above their columns.
    int x = -view_->horizontalScrollBar()->value();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      QStyleOptionHeader opt;
      opt.initFrom(this);
      opt.rect = QRect(x, 0, columns[i].width, height());
      opt.text = columns[i].text;
      opt.section = static_cast<int>(i);
      style()->drawControl(QStyle::CE_Header, &opt, &p, this);
      x += columns[i].width;
    }
    // Fills the space right of the last column with a section that has no caption.
    if (x < width()) {
      QStyleOptionHeader opt;
      opt.initFrom(this);
      opt.rect = QRect(x, 0, width() - x, height());
      style()->drawControl(QStyle::CE_Header, &opt, &p, this);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Stays -1 when the press is not near an edge, and later moves then only update the cursor.
    resizing_ = EdgeAt(e->position().toPoint().x());
    startX_ = e->position().toPoint().x();
    if (resizing_ >= 0) startWidth_ = view_->tree_.Columns()[resizing_].width;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    int x = e->position().toPoint().x();
    if (resizing_ >= 0 && (e->buttons() & Qt::LeftButton)) {
      auto& col = view_->tree_.Columns()[resizing_];
      // The width is worked out from the press position, not from the previous move, so stopping
      // at minWidth leaves no drift. A 100 wide column pressed at x 98 and dragged to 130 becomes
      // 100 + 130 - 98 = 132.
      col.width = std::max(col.minWidth, startWidth_ + x - startX_);
      update();
      view_->UpdateScrollBars();
      view_->viewport()->update();
      return;
    }
    setCursor(EdgeAt(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
  }
  void mouseReleaseEvent(QMouseEvent*) override { resizing_ = -1; }

 private:
  // Returns the column whose right edge lies within 3 pixels of x, or -1. Where two edges are that
  // close together, the left column wins.
  int EdgeAt(int x) const {
    auto& columns = view_->tree_.Columns();
    int right = -view_->horizontalScrollBar()->value();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      right += columns[i].width;
      if (std::abs(x - right) <= 3) return static_cast<int>(i);
    }
    return -1;
  }

  VirtualTreeView* view_;
  // Index of the column being resized, or -1. startWidth_ is meaningful only while this is not
  // negative.
  int resizing_ = -1;
  int startX_ = 0;
  int startWidth_ = 0;
};

// The header is a child widget, so Qt deletes it with the view. It sits in the top viewport
// margin, which keeps row coordinates starting at 0 just below it.
VirtualTreeView::VirtualTreeView(QWidget* parent)
    : QAbstractScrollArea(parent), header_(new VirtualTreeHeader(this)) {
  tree_.SetHost(this);
  setViewportMargins(0, headerHeight_, 0, 0);
  viewport()->setMouseTracking(true);
  viewport()->setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(nodeHeight_);
}

// Detaches from the tree first, so nothing the tree does during teardown calls back into a widget
// that is being destroyed.
VirtualTreeView::~VirtualTreeView() { tree_.SetHost(nullptr); }

// The list is indexed by what GetImageIndex answers; an index outside it simply draws no image.
void VirtualTreeView::SetImages(std::vector<QPixmap> images) {
  images_ = std::move(images);
  viewport()->update();
}

void VirtualTreeView::SetNodeHeight(int height) {
  // Painting, paging and hit testing divide by this height, so it must never reach 0.
  nodeHeight_ = std::max(1, height);
  verticalScrollBar()->setSingleStep(nodeHeight_);
  UpdateScrollBars();
  viewport()->update();
}

void VirtualTreeView::SetHeaderHeight(int height) {
  headerHeight_ = std::max(0, height);
  // The icon view has no header, but the height is still stored so that SetIconView(false) can
  // restore the margin.
  setViewportMargins(0, iconView_ ? 0 : headerHeight_, 0, 0);
  header_->setGeometry(frameWidth(), frameWidth(), viewport()->width(), headerHeight_);
}

void VirtualTreeView::SetIconView(bool on, QSize cell) {
  iconView_ = on;
  // An empty or invalid size falls back to the default cell. Both dimensions are used as divisors,
  // so neither may be 0.
  iconCell_ = cell.isValid() && !cell.isEmpty() ? cell : kDefaultIconCell;
  header_->setVisible(!on);
  setViewportMargins(0, on ? 0 : headerHeight_, 0, 0);
  verticalScrollBar()->setSingleStep(on ? iconCell_.height() : nodeHeight_);
  if (on) horizontalScrollBar()->setValue(0);
  // A scroll offset from one layout points at unrelated nodes in the other, so switching starts
  // again at the top.
  verticalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
}

// A 350 pixel viewport with 96 pixel cells gives 3. The minimum of 1 covers a viewport narrower
// than one cell and keeps the divisions by this value valid.
int VirtualTreeView::CellsPerLine() const {
  return iconView_ ? std::max(1, viewport()->width() / iconCell_.width()) : 1;
}

int VirtualTreeView::ContentHeight() const {
  EnsureRows();
  const int rows = static_cast<int>(rows_.size());
  if (!iconView_) return rows * nodeHeight_;
  const int perLine = CellsPerLine();
  // Rounds up so that a partly filled last line counts: 10 nodes at 3 per line make (10 + 2) / 3 =
  // 4 lines, or 400 pixels with 100 pixel cells.
  return (rows + perLine - 1) / perLine * iconCell_.height();
}

QRect VirtualTreeView::RowRect(int row) const {
  if (iconView_) {
    const int perLine = CellsPerLine();
    return QRect(row % perLine * iconCell_.width(),
                 row / perLine * iconCell_.height() - verticalScrollBar()->value(), iconCell_.width(),
                 iconCell_.height());
  }
  return QRect(-horizontalScrollBar()->value(), row * nodeHeight_ - verticalScrollBar()->value(),
               std::max(TotalColumnWidth(), viewport()->width()), nodeHeight_);
}

// The part of a cell above its caption. In a 96 x 100 cell with a 16 pixel font the caption takes
// 20, which leaves an image area of 92 x 78. The height is held at 0 or more for cells shorter
// than the caption.
QRect VirtualTreeView::IconImageRect(const QRect& cell) const {
  const int caption = fontMetrics().height() + 4;
  return QRect(cell.left() + 2, cell.top() + 2, cell.width() - 4, std::max(0, cell.height() - caption - 2));
}

// Host callback. Without a structural change only a repaint is needed; otherwise rows_ is marked
// stale and may list nodes that are no longer there until EnsureRows rebuilds it.
void VirtualTreeView::TreeChanged(bool structure) {
  if (structure) {
    rowsDirty_ = true;
    // Rows and scroll range are rebuilt once per burst of changes, not once per added row.
    if (!scrollPending_) {
      scrollPending_ = true;
      // Queued, so it runs once control is back in the event loop. Passing this as the context
      // object makes Qt drop the call if the view is destroyed first.
      QMetaObject::invokeMethod(
          this,
          [this] {
            scrollPending_ = false;
            UpdateScrollBars();
          },
          Qt::QueuedConnection);
    }
  }
  viewport()->update();
  header_->update();
}

// Rebuilds the flat list of shown nodes in tree order, entering only expanded nodes. With A
// expanded over B and C, followed by D, the result is A, B, C, D: after C the walk climbs to A and
// takes its sibling D. The root has no parent, which ends the walk.
void VirtualTreeView::EnsureRows() const {
  if (!rowsDirty_) return;
  rows_.clear();
  rows_.reserve(tree_.TotalCount());
  for (PVirtualNode n = tree_.GetFirst(); n;) {
    rows_.push_back(n);
    if (n->expanded && n->firstChild) {
      n = n->firstChild;
      continue;
    }
    while (n && n->parent && !n->nextSibling) n = n->parent;
    n = (n && n->parent) ? n->nextSibling : nullptr;
  }
  rowsDirty_ = false;
}

// A linear search. Returns -1 for null and for a node hidden under a collapsed parent.
int VirtualTreeView::RowOf(PVirtualNode node) const {
  EnsureRows();
  // The last rows are the usual question (the row just added), so search from the end.
  for (std::size_t i = rows_.size(); i-- > 0;)
    if (rows_[i] == node) return static_cast<int>(i);
  return -1;
}

int VirtualTreeView::TotalColumnWidth() const {
  int w = 0;
  for (auto& c : tree_.Columns()) w += c.width;
  return w;
}

// Viewport x of the column's left edge. With widths 100 and 50 and a scroll of 30, column 2 starts
// at 120; an index past the last column gives the right end of the columns.
int VirtualTreeView::ColumnLeft(int column) const {
  int x = 0;
  for (int i = 0; i < column && i < tree_.HeaderColumnCount(); ++i) x += tree_.Columns()[i].width;
  return x - horizontalScrollBar()->value();
}

int VirtualTreeView::ColumnAt(int x) const {
  int left = -horizontalScrollBar()->value();
  for (int i = 0; i < tree_.HeaderColumnCount(); ++i) {
    int w = tree_.Columns()[i].width;
    // Half-open range, so a pixel on a shared edge belongs to the right-hand column and to no
    // other.
    if (x >= left && x < left + w) return i;
    left += w;
  }
  // Without columns the view paints a single column 0, so any x maps to it. With columns, -1 means
  // x lies outside them all.
  return tree_.HeaderColumnCount() == 0 ? 0 : -1;
}

// ContentHeight goes through EnsureRows, so this also refreshes a stale rows_. The vertical
// maximum is the overflow: 1000 pixels of content in a 300 pixel viewport gives 700. Icon cells
// wrap at the viewport width and need no horizontal range.
void VirtualTreeView::UpdateScrollBars() {
  int content = ContentHeight();
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setRange(0, iconView_ ? 0 : std::max(0, TotalColumnWidth() - viewport()->width()));
}

void VirtualTreeView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  header_->setGeometry(frameWidth(), frameWidth(), viewport()->width(), headerHeight_);
  // The width also decides how many icon cells fit on a line, and with that the content height.
  UpdateScrollBars();
  PlaceEditor();
}

// Repaints everything instead of shifting pixels. The header must follow horizontal scrolling, and
// the editor has to be moved back over its cell.
void VirtualTreeView::scrollContentsBy(int, int) {
  viewport()->update();
  header_->update();
  PlaceEditor();
}

PVirtualNode VirtualTreeView::GetNodeAt(QPoint point) const {
  EnsureRows();
  // Integer division truncates toward zero, so without this test a point slightly above the
  // viewport would hit the first row.
  if (point.y() < 0) return nullptr;
  int row;
  if (iconView_) {
    const int perLine = CellsPerLine();
    const int cell = point.x() / iconCell_.width();
    // Without the right-hand limit, a point beyond the last cell of a line would resolve to a cell
    // of the next line: with 3 per line, cell index 3 is the first one below.
    if (point.x() < 0 || cell >= perLine) return nullptr;
    row = (point.y() + verticalScrollBar()->value()) / iconCell_.height() * perLine + cell;
  } else {
    row = (point.y() + verticalScrollBar()->value()) / nodeHeight_;
  }
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[row];
}

// Returns an empty rectangle when the node has no row.
QRect VirtualTreeView::NodeRect(PVirtualNode node) const {
  int row = RowOf(node);
  if (row < 0) return {};
  return RowRect(row);
}

// Offset of a node's content from the left of column 0. The extra step reserves room for the
// node's own expand button, whether or not it has children: level 0 gives 16, level 2 gives 48.
int VirtualTreeView::Indent(PVirtualNode node) const {
  // Root rows need the expand button only when some root row has children.
  return (tree_.GetNodeLevel(node) + 1) * kIndentStep;
}

// The button lies in the strip just before the node's content. Unscrolled at level 1 it starts at
// x 18, while the content starts at 32. In the icon view the rectangle is empty, so no click can
// hit it.
QRect VirtualTreeView::ExpandRect(PVirtualNode node, const QRect& row) const {
  if (iconView_) return {};
  int x = ColumnLeft(0) + tree_.GetNodeLevel(node) * kIndentStep;
  return QRect(x + 2, row.top() + (row.height() - 10) / 2, 10, 10);
}

// An empty result means that the node has no box, and callers test for that. The node must not be
// null. Painting, clicks and editor placement all use this rectangle.
QRect VirtualTreeView::CheckBoxRect(PVirtualNode node, const QRect& row) const {
  if (node->checkType == ctNone || !tree_.Options().showCheckBoxes) return {};
  if (iconView_) {
    // On the caption line under the image.
    const QRect image = IconImageRect(row);
    const int line = row.bottom() - image.bottom();
    return QRect(row.left() + kGap, image.bottom() + 1 + (line - kCheckSize) / 2, kCheckSize, kCheckSize);
  }
  int x = ColumnLeft(0) + Indent(node);
  return QRect(x, row.top() + (row.height() - kCheckSize) / 2, kCheckSize, kCheckSize);
}

void VirtualTreeView::DrawCheckBox(QPainter& p, PVirtualNode node, const QRect& box) {
  QStyleOptionButton opt;
  opt.initFrom(this);
  opt.rect = box;
  // Replaces the flags initFrom took from the widget, so the box does not change its look with the
  // view's focus.
  opt.state = QStyle::State_Enabled;
  opt.state |= node->checkState == csCheckedNormal ? QStyle::State_On
               : node->checkState == csMixedNormal ? QStyle::State_NoChange
                                                   : QStyle::State_Off;
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);
}

void VirtualTreeView::paintEvent(QPaintEvent*) {
  // A paint can arrive before the queued update. The rows and the scroll range must agree before
  // row numbers are derived from the scroll value.
  if (scrollPending_ || rowsDirty_) UpdateScrollBars();
  QPainter p(viewport());
  const QPalette& pal = palette();
  p.fillRect(viewport()->rect(), pal.base());
  if (rows_.empty()) return;
  if (iconView_) {
    PaintIcons(p, hasFocus());
    return;
  }
  int first = verticalScrollBar()->value() / nodeHeight_;
  // Includes a row cut off at the bottom: scroll 50, viewport height 100 and row height 20 give
  // rows 2 to 7. The bound by rows_.size() covers lists that end earlier.
  int last = std::min<int>(static_cast<int>(rows_.size()) - 1,
                           (verticalScrollBar()->value() + viewport()->height()) / nodeHeight_);
  // A tree without columns is still painted, as one column 0 as wide as the viewport.
  int columns = std::max(1, tree_.HeaderColumnCount());
  bool active = hasFocus();
  for (int r = first; r <= last; ++r) {
    PVirtualNode node = rows_[r];
    QRect row(-horizontalScrollBar()->value(), r * nodeHeight_ - verticalScrollBar()->value(),
              std::max(TotalColumnWidth(), viewport()->width()), nodeHeight_);
    bool selected = node->selected;
    if (selected && tree_.Options().fullRowSelect) p.fillRect(row, active ? pal.highlight() : pal.mid());
    for (int c = 0; c < columns; ++c) {
      int left = ColumnLeft(c);
      int width = tree_.HeaderColumnCount() ? tree_.Columns()[c].width : viewport()->width();
      QRect cell(left, row.top(), width, row.height());
      int x = cell.left() + kGap;
      if (c == 0) {
        if (node->firstChild) {
          QRect e = ExpandRect(node, row);
          p.setPen(pal.color(QPalette::Text));
          // drawRect with a one pixel pen covers one pixel more to the right and below, hence the
          // -1 adjustments here and on the other frames.
          p.drawRect(e.adjusted(0, 0, -1, -1));
          p.drawLine(e.left() + 2, e.center().y(), e.right() - 2, e.center().y());
          // The horizontal stroke alone reads as a minus; this one turns it into a plus for a
          // collapsed node.
          if (!node->expanded) p.drawLine(e.center().x(), e.top() + 2, e.center().x(), e.bottom() - 2);
        }
        x = cell.left() + Indent(node);
        QRect cb = CheckBoxRect(node, row);
        if (!cb.isEmpty()) {
          DrawCheckBox(p, node, cb);
          x = cb.right() + 1 + kGap;
        }
        int image = tree_.GetImageIndex(node, 0, selected ? ikSelected : ikNormal);
        if (image >= 0 && image < static_cast<int>(images_.size())) {
          const QPixmap& pm = images_[image];
          p.drawPixmap(x, row.top() + (row.height() - pm.height()) / 2, pm);
          x += pm.width() + kGap;
        }
      }
      // Without full row selection the highlight starts at x, which by now is past the check box
      // and the image.
      if (selected && !tree_.Options().fullRowSelect && c == 0)
        p.fillRect(QRect(x, row.top(), cell.right() - x, row.height()), active ? pal.highlight() : pal.mid());
      p.setPen(selected ? pal.color(active ? QPalette::HighlightedText : QPalette::Text)
                        : pal.color(QPalette::Text));
      QRect textRect(x, cell.top(), cell.right() - x - kGap, cell.height());
      QString text = p.fontMetrics().elidedText(tree_.GetText(node, c), Qt::ElideRight, textRect.width());
      p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    if (node == tree_.FocusedNode() && active) {
      QStyleOptionFocusRect opt;
      opt.initFrom(this);
      opt.rect = row.adjusted(0, 0, -1, -1);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
    if (node == tree_.DropTargetNode() && dragging_) {
      p.setPen(pal.color(QPalette::Highlight));
      p.drawRect(row.adjusted(0, 0, -1, -1));
    }
  }
}

void VirtualTreeView::PaintIcons(QPainter& p, bool active) {
  const QPalette& pal = palette();
  const int perLine = CellsPerLine();
  const int value = verticalScrollBar()->value();
  const int firstLine = value / iconCell_.height();
  const int lastLine = (value + viewport()->height()) / iconCell_.height();
  const int last = std::min<int>(static_cast<int>(rows_.size()) - 1, (lastLine + 1) * perLine - 1);
  for (int r = firstLine * perLine; r <= last; ++r) {
    PVirtualNode node = rows_[r];
    const QRect cell = RowRect(r);
    const bool selected = node->selected;
    const QRect imageArea = IconImageRect(cell);
    const QRect caption(cell.left(), imageArea.bottom() + 1, cell.width(),
                        cell.bottom() - imageArea.bottom());
    if (selected) {
      p.fillRect(caption.adjusted(1, 0, -1, -1), active ? pal.highlight() : pal.mid());
      p.setPen(pal.color(active ? QPalette::Highlight : QPalette::Mid));
      p.drawRect(imageArea.adjusted(0, 0, -1, -1));
    }
    const int image = tree_.GetImageIndex(node, 0, selected ? ikSelected : ikNormal);
    if (image >= 0 && image < static_cast<int>(images_.size())) {
      const QPixmap& pm = images_[image];
      QSize size = pm.size();
      // Images are only ever shrunk, keeping their proportions: 200 x 100 in a 92 x 78 area
      // becomes 92 x 46. Smaller ones keep their size and are centred.
      if (size.width() > imageArea.width() || size.height() > imageArea.height())
        size.scale(imageArea.size(), Qt::KeepAspectRatio);
      const QRect target(imageArea.left() + (imageArea.width() - size.width()) / 2,
                         imageArea.top() + (imageArea.height() - size.height()) / 2, size.width(),
                         size.height());
      p.drawPixmap(target, pm);
    }
    int x = caption.left() + kGap;
    const QRect cb = CheckBoxRect(node, cell);
    if (!cb.isEmpty()) {
      DrawCheckBox(p, node, cb);
      x = cb.right() + 1 + kGap;
    }
    p.setPen(selected ? pal.color(active ? QPalette::HighlightedText : QPalette::Text)
                      : pal.color(QPalette::Text));
    const QRect textRect(x, caption.top(), caption.right() - kGap - x, caption.height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(tree_.GetText(node, 0), Qt::ElideRight, textRect.width()));
    if (node == tree_.FocusedNode() && active) {
      QStyleOptionFocusRect opt;
      opt.initFrom(this);
      opt.rect = cell.adjusted(0, 0, -1, -1);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
    if (node == tree_.DropTargetNode() && dragging_) {
      p.setPen(pal.color(QPalette::Highlight));
      p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
  }
}

// Moves the focus to the node or, if it refuses, to the next row that accepts it. Does nothing for
// null or for a node without a row.
void VirtualTreeView::MoveFocusTo(PVirtualNode node, TShiftState shift) {
  if (!node) return;
  EnsureRows();
  // -1 when nothing shown has the focus, which makes the search run downwards.
  int from = RowOf(tree_.FocusedNode());
  int row = RowOf(node);
  if (row < 0) return;
  // Rows that refuse the focus (disc headers) are stepped over in the direction of travel.
  const int step = row >= from ? 1 : -1;
  // If the focus is on row 4 and row 5 refuses it, row 6 is tried next. When the list ends before
  // any row accepts, the method returns without scrolling.
  for (; row >= 0 && row < static_cast<int>(rows_.size()); row += step) {
    PVirtualNode candidate = rows_[row];
    bool moved;
    if (shift & ssCtrl) {
      moved = tree_.SetFocusedNode(candidate);  // Ctrl moves the focus and leaves the selection
    } else {
      tree_.ClickNode(candidate, tree_.FocusedColumn(), shift);
      // ClickNode returns nothing, so comparing the focus afterwards is how a refusal is noticed.
      moved = tree_.FocusedNode() == candidate;
    }
    if (moved) {
      ScrollNodeIntoView(candidate, false);
      return;
    }
  }
}

void VirtualTreeView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QPoint pt = event->position().toPoint();
  PVirtualNode node = GetNodeAt(pt);
  // ColumnAt answers -1 beside the columns; a click there counts as column 0.
  int column = iconView_ ? 0 : std::max(0, ColumnAt(pt.x()));
  TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
  // An open edit is committed before the click takes effect.
  if (tree_.IsEditing()) tree_.EndEditNode();
  if (!node) {
    if (event->button() == Qt::LeftButton && !(shift & (ssCtrl | ssShift))) tree_.ClearSelection();
    if (event->button() == Qt::RightButton)
      if (QMenu* menu = tree_.ResolvePopupMenu(nullptr, -1, pt)) menu->popup(viewport()->mapToGlobal(pt));
    return;
  }
  QRect row = NodeRect(node);
  if (event->button() == Qt::LeftButton) {
    // Clicks on the expand button or the check box return early: they leave focus and selection as
    // they are, and since pressed_ stays unset they cannot start a drag.
    if (node->firstChild && ExpandRect(node, row).contains(pt)) {
      tree_.SetExpanded(node, !node->expanded);
      return;
    }
    QRect cb = CheckBoxRect(node, row);
    if (!cb.isEmpty() && cb.contains(pt)) {
      tree_.ToggleCheck(node);
      return;
    }
    bool wasSelected = node->selected;
    if (wasSelected && !(shift & (ssCtrl | ssShift)) && tree_.Options().autoDrag) {
      // Keep a multiple selection for a drag; a release without a drag selects just this row.
      tree_.SetFocusedNode(node);
    } else {
      tree_.ClickNode(node, column, shift);
    }
    pressed_ = true;
    pressPoint_ = pt;
  } else if (event->button() == Qt::RightButton) {
    // Selects before the menu is resolved, so OnGetPopupMenu already sees the clicked row as
    // selected.
    if (tree_.Options().rightClickSelect) tree_.ClickNode(node, column, shift);
    if (QMenu* menu = tree_.ResolvePopupMenu(node, column, pt)) menu->popup(viewport()->mapToGlobal(pt));
  }
}

// Drops are resolved only onto a node or onto nothing; the above and below modes are never
// produced here.
TDropMode VirtualTreeView::DropModeAt(QPoint point, PVirtualNode& target) const {
  target = GetNodeAt(point);
  return target ? dmOnNode : dmNowhere;
}

void VirtualTreeView::mouseMoveEvent(QMouseEvent* event) {
  QPoint pt = event->position().toPoint();
  TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
  // A drag begins only after the pointer has moved the platform's drag distance from the press
  // point, so a slightly shaky click stays a click. Internal drags run on plain mouse events,
  // without a QDrag.
  if (pressed_ && !dragging_ && tree_.Options().autoDrag && (event->buttons() & Qt::LeftButton) &&
      (pt - pressPoint_).manhattanLength() >= QApplication::startDragDistance() &&
      tree_.SelectedCount() > 0) {
    dragging_ = true;
    void* dragObject = nullptr;
    if (tree_.OnStartDrag) tree_.OnStartDrag(&tree_, dragObject);
  }
  if (dragging_) {
    PVirtualNode target = nullptr;
    TDropMode mode = DropModeAt(pt, target);
    tree_.SetDropTargetNode(target);
    int effect = DROPEFFECT_MOVE;
    bool accept = false;
    if (tree_.OnDragOver) tree_.OnDragOver(&tree_, &tree_, shift, dsDragMove, pt, mode, effect, accept);
    // Remembered for the release, which calls OnDragDrop only if the last move was accepted. The
    // effect a handler writes is not used.
    dragAccepted_ = accept;
    viewport()->setCursor(accept ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    viewport()->update();
  }
}

void VirtualTreeView::mouseReleaseEvent(QMouseEvent* event) {
  QPoint pt = event->position().toPoint();
  if (dragging_) {
    // Cleared before OnDragDrop runs, so a repaint from then on draws no drop frame.
    dragging_ = false;
    viewport()->unsetCursor();
    PVirtualNode target = nullptr;
    TDropMode mode = DropModeAt(pt, target);
    tree_.SetDropTargetNode(target);
    if (dragAccepted_ && tree_.OnDragDrop) {
      int effect = DROPEFFECT_MOVE;
      tree_.OnDragDrop(&tree_, &tree_, nullptr, QStringList(), ShiftStateOf(event->modifiers(), Qt::NoButton),
                       pt, effect, mode);
    }
    tree_.SetDropTargetNode(nullptr);
    viewport()->update();
  } else if (pressed_ && event->button() == Qt::LeftButton) {
    PVirtualNode node = GetNodeAt(pt);
    // Completes the choice the press put off: a plain click on one of several selected rows moved
    // only the focus, and with no drag following, the selection is now reduced to this row.
    if (node && node == tree_.FocusedNode() && node->selected && tree_.SelectedCount() > 1 &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
      tree_.ClickNode(node, iconView_ ? 0 : std::max(0, ColumnAt(pt.x())), 0);
  }
  pressed_ = false;
  dragAccepted_ = false;
}

// Qt sends this event in place of the second press, so the check box must be handled here too, or
// a quick second click on it would be lost. Such a click does not count as a double click.
void VirtualTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  QPoint pt = event->position().toPoint();
  PVirtualNode node = GetNodeAt(pt);
  if (node && event->button() == Qt::LeftButton) {
    QRect cb = CheckBoxRect(node, NodeRect(node));
    if (!cb.isEmpty() && cb.contains(pt)) {
      tree_.ToggleCheck(node);
      return;
    }
  }
  if (tree_.OnDblClick) tree_.OnDblClick(&tree_);
}

void VirtualTreeView::keyPressEvent(QKeyEvent* event) {
  EnsureRows();
  PVirtualNode focused = tree_.FocusedNode();
  int row = focused ? RowOf(focused) : -1;
  TShiftState shift = ShiftStateOf(event->modifiers(), Qt::NoButton);
  // In the icon view Up and Down move by a line of cells, Left and Right by one cell.
  const int perLine = CellsPerLine();
  // Rows per page, at least one. In the icon view, whole lines times cells per line: a 300 pixel
  // viewport with 100 pixel cells, 3 per line, gives 9.
  int page = iconView_ ? std::max(1, viewport()->height() / iconCell_.height()) * perLine
                       : std::max(1, viewport()->height() / nodeHeight_);
  // Targets beyond either end stop at the first or last row: Up from row 1 with 3 cells per line
  // asks for -2 and gets 0. The empty case comes first because std::clamp needs a valid range.
  auto rowAt = [&](int r) -> PVirtualNode {
    if (rows_.empty()) return nullptr;
    return rows_[std::clamp(r, 0, static_cast<int>(rows_.size()) - 1)];
  };
  switch (event->key()) {
    case Qt::Key_Up:
      MoveFocusTo(rowAt(row < 0 ? 0 : row - perLine), shift);
      break;
    case Qt::Key_Down:
      MoveFocusTo(rowAt(row < 0 ? 0 : row + perLine), shift);
      break;
    case Qt::Key_PageUp:
      MoveFocusTo(rowAt(row - page), shift);
      break;
    case Qt::Key_PageDown:
      MoveFocusTo(rowAt(row + page), shift);
      break;
    case Qt::Key_Home:
      MoveFocusTo(rowAt(0), shift);
      break;
    case Qt::Key_End:
      MoveFocusTo(rowAt(static_cast<int>(rows_.size()) - 1), shift);
      break;
    case Qt::Key_Left:
      if (iconView_) {
        MoveFocusTo(rowAt(row < 0 ? 0 : row - 1), shift);
        break;
      }
      if (focused && focused->firstChild && focused->expanded) tree_.SetExpanded(focused, false);
      break;
    case Qt::Key_Right:
      if (iconView_) {
        // With nothing focused row is -1, so this starts at row 0.
        MoveFocusTo(rowAt(row + 1), shift);
        break;
      }
      if (focused && focused->firstChild && !focused->expanded) tree_.SetExpanded(focused, true);
      break;
    case Qt::Key_Space:
      if (focused) tree_.ToggleCheck(focused);
      break;
    case Qt::Key_F2:
      if (focused) tree_.EditNode(focused, tree_.FocusedColumn());
      break;
    case Qt::Key_A:
      // A plain A, or Ctrl+A without multi-selection, falls through to the base class.
      if ((event->modifiers() & Qt::ControlModifier) && tree_.Options().multiSelect) {
        tree_.SelectAll();
        break;
      }
      [[fallthrough]];
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void VirtualTreeView::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers no move or drop events for a drag whose enter event was not accepted.
  if (tree_.Options().acceptOutsideDrops) event->acceptProposedAction();
}

void VirtualTreeView::dragMoveEvent(QDragMoveEvent* event) {
  QPoint pt = event->position().toPoint();
  PVirtualNode target = nullptr;
  TDropMode mode = DropModeAt(pt, target);
  tree_.SetDropTargetNode(target);
  int effect = DROPEFFECT_COPY;
  // Stays false when there is no OnDragOver handler, so the position is then refused.
  bool accept = false;
  if (tree_.OnDragOver)
    tree_.OnDragOver(&tree_, nullptr, ShiftStateOf(event->modifiers(), event->buttons()), dsDragMove, pt,
                     mode, effect, accept);
  if (accept)
    event->acceptProposedAction();
  else
    event->ignore();
}

void VirtualTreeView::dropEvent(QDropEvent* event) {
  QPoint pt = event->position().toPoint();
  PVirtualNode target = nullptr;
  TDropMode mode = DropModeAt(pt, target);
  tree_.SetDropTargetNode(target);
  int effect = DROPEFFECT_COPY;
  // The MIME data belongs to the event; a handler has to take what it needs before it returns. The
  // drop target is cleared only afterwards, so DropTargetNode still answers during the call.
  if (tree_.OnDragDrop)
    tree_.OnDragDrop(&tree_, nullptr, event->mimeData(), event->mimeData()->formats(),
                     ShiftStateOf(event->modifiers(), event->buttons()), pt, effect, mode);
  tree_.SetDropTargetNode(nullptr);
  event->acceptProposedAction();
}

// Tool tip requests for the viewport arrive here with viewport coordinates, ready for GetNodeAt.
// An empty hint hides a tip left over from another cell.
bool VirtualTreeView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && tree_.Options().showHint) {
    auto* help = static_cast<QHelpEvent*>(event);
    PVirtualNode node = GetNodeAt(help->pos());
    QString hint = node ? tree_.GetHint(node, iconView_ ? 0 : ColumnAt(help->pos().x())) : QString();
    if (hint.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), hint, viewport());
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void VirtualTreeView::ScrollNodeIntoView(PVirtualNode node, bool center) {
  int row = RowOf(node);
  if (row < 0) return;
  // The range may still be waiting for the queued update, and setValue would then stop at the old
  // maximum, short of a row just added.
  UpdateScrollBars();
  int value = verticalScrollBar()->value();
  const QRect rect = RowRect(row);
  // Adding the scroll value back gives the position within the whole content, which is what the
  // scroll bar values refer to.
  int top = rect.top() + value;
  int rowHeight = rect.height();
  int h = viewport()->height();
  // Centring a 20 pixel row at 500 in a 300 pixel viewport asks for 500 - 140 = 360. Otherwise the
  // view scrolls just far enough: from 0, a row at 400 needs 400 + 20 - 300 = 120. A row already
  // in full view moves nothing.
  if (center)
    verticalScrollBar()->setValue(top - (h - rowHeight) / 2);
  else if (top < value)
    verticalScrollBar()->setValue(top);
  else if (top + rowHeight > value + h)
    verticalScrollBar()->setValue(top + rowHeight - h);
}

// The line edit is created on first use and then reused. As a child of the viewport it shares the
// coordinates of the row rectangles and is deleted with it.
void VirtualTreeView::OpenEditor(PVirtualNode node, int column, const QString& text) {
  ScrollNodeIntoView(node, false);
  if (!editor_) {
    editor_ = new QLineEdit(viewport());
    editor_->setFrame(true);
    QObject::connect(editor_, &QLineEdit::returnPressed, editor_, [this] { tree_.EndEditNode(); });
    QObject::connect(editor_, &QLineEdit::editingFinished, editor_, [this] {
      // editingFinished fires both on Return and on loss of focus. The focus test leaves only the
      // second case here, and IsEditing skips an edit that has already ended.
      if (tree_.IsEditing() && editor_ && !editor_->hasFocus()) tree_.EndEditNode();
    });
  }
  editor_->setText(text);
  (void)column;
  // Reads node and column from the tree, not from the arguments, so the tree must already be in
  // its editing state; otherwise the editor is not moved.
  PlaceEditor();
  editor_->show();
  editor_->setFocus();
  editor_->selectAll();
}

void VirtualTreeView::PlaceEditor() {
  if (!editor_ || !tree_.IsEditing()) return;
  PVirtualNode node = tree_.EditingNode();
  int column = tree_.EditingColumn();
  QRect row = NodeRect(node);
  if (iconView_) {
    const QRect image = IconImageRect(row);
    editor_->setGeometry(row.left(), image.bottom() + 1, row.width(), row.bottom() - image.bottom());
    return;
  }
  int left = ColumnLeft(column);
  int width = column < tree_.HeaderColumnCount() ? tree_.Columns()[column].width : viewport()->width();
  if (column == 0) {
    // Starts the editor after the indent and the check box, over any image. At level 0 with a box
    // that is 16 + 14 + 3 = 33, which leaves 67 of a 100 pixel column.
    int indent = Indent(node) + (CheckBoxRect(node, row).isEmpty() ? 0 : kCheckSize + kGap);
    left += indent;
    width -= indent;
  }
  // Deep nesting or a narrow column could push the width to zero or below; 20 pixels keep the
  // editor usable.
  editor_->setGeometry(left, row.top(), std::max(20, width), row.height());
}

// Hides the editor but keeps it for the next edit, and gives the keyboard focus back to the view
// so that key navigation continues. Returns a null string if no editor was ever opened.
QString VirtualTreeView::CloseEditor() {
  if (!editor_) return QString();
  QString text = editor_->text();
  editor_->hide();
  setFocus();
  return text;
}

}  // namespace ui
