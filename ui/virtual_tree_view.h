#pragma once

#include <QAbstractScrollArea>
#include <QPixmap>
#include <vector>

#include "ui/virtual_string_tree.h"

class QLineEdit;
class QPainter;

namespace ui {

class VirtualTreeHeader;

// The Qt view of a TVirtualStringTree: a header with resizable columns, rows of a fixed
// height with check boxes, images and texts asked from the model, mouse and keyboard
// selection, check clicks, inline editing, hints, the popup menu and internal row drags; or,
// in the icon view, the same rows as cells of a grid.
// Only the rows on screen are asked for their texts, so lists of 50,000 rows stay quick.
class VirtualTreeView : public QAbstractScrollArea, private TVirtualStringTree::Host {
 public:
  explicit VirtualTreeView(QWidget* parent = nullptr);
  ~VirtualTreeView() override;

  TVirtualStringTree& Tree() { return tree_; }
  const TVirtualStringTree& Tree() const { return tree_; }

  void SetImages(std::vector<QPixmap> images);
  void SetNodeHeight(int height);
  int NodeHeight() const { return nodeHeight_; }
  void SetHeaderHeight(int height);
  int HeaderHeight() const { return headerHeight_; }
  // Icon view: the rows become cells of the given size, laid out line by line across the
  // width, each with its image centred above its check box and first column's text; the
  // header is hidden and the columns stay as they are. Off: the report view again.
  void SetIconView(bool on, QSize cell = QSize());
  bool IconView() const { return iconView_; }
  QSize IconCell() const { return iconCell_; }

  // The node under a point of the viewport, or null.
  PVirtualNode GetNodeAt(QPoint point) const;
  int ColumnAt(int x) const;
  // Viewport rectangle of a visible node's row, or its cell in the icon view (empty when it
  // is not shown).
  QRect NodeRect(PVirtualNode node) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  friend class VirtualTreeHeader;

  void TreeChanged(bool structure) override;
  void ScrollNodeIntoView(PVirtualNode node, bool center) override;
  void OpenEditor(PVirtualNode node, int column, const QString& text) override;
  QString CloseEditor() override;

  void EnsureRows() const;
  int RowOf(PVirtualNode node) const;
  // The viewport rectangle of the row (or cell) at an index of rows_.
  QRect RowRect(int row) const;
  int CellsPerLine() const;
  int ContentHeight() const;
  QRect IconImageRect(const QRect& cell) const;
  void PaintIcons(QPainter& p, bool active);
  void UpdateScrollBars();
  int ColumnLeft(int column) const;
  int TotalColumnWidth() const;
  QRect CheckBoxRect(PVirtualNode node, const QRect& row) const;
  void DrawCheckBox(QPainter& p, PVirtualNode node, const QRect& box);
  QRect ExpandRect(PVirtualNode node, const QRect& row) const;
  int Indent(PVirtualNode node) const;
  void MoveFocusTo(PVirtualNode node, TShiftState shift);
  TDropMode DropModeAt(QPoint point, PVirtualNode& target) const;
  void PlaceEditor();

  TVirtualStringTree tree_;
  VirtualTreeHeader* header_;
  std::vector<QPixmap> images_;
  int nodeHeight_ = 18;
  int headerHeight_ = 20;
  bool iconView_ = false;
  QSize iconCell_;
  mutable std::vector<PVirtualNode> rows_;
  mutable bool rowsDirty_ = true;
  bool scrollPending_ = false;

  QLineEdit* editor_ = nullptr;

  // Internal drag state.
  bool pressed_ = false;
  bool dragging_ = false;
  bool dragAccepted_ = false;
  QPoint pressPoint_;
};

}  // namespace ui
