/*
 * Tests VirtualTreeView through what it paints and how it answers input. Rows, options and
 * handlers are set on the tree that view->Tree() returns, while mouse events go to the viewport
 * and key events to the view itself. Events are sent directly, so their effects can be read from
 * the tree as soon as the call returns. Painting goes into an image.
 */
#include "ui/virtual_tree_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

using ui::PVirtualNode;

// The point is in the coordinates of the widget. As in real Qt events, the set of held buttons
// contains the button on the press and is empty on the release.
void Click(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
  QPointF pf(p);
  QMouseEvent press(QEvent::MouseButtonPress, pf, w->mapToGlobal(pf), button, button, mods);
  QCoreApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, pf, w->mapToGlobal(pf), button, Qt::NoButton, mods);
  QCoreApplication::sendEvent(w, &release);
}

// Gives each test a new 400x300 view with column 0 from x = 0 to 199 and column 1 from 200 to 299.
// The text names the row's number and the column, and textCalls counts how often it was asked for.
struct ViewFixture : ::testing::Test {
  void SetUp() override {
    view = std::make_unique<ui::VirtualTreeView>();
    view->resize(400, 300);
    auto& t = view->Tree();
    t.AddColumn("Name", 200);
    t.AddColumn("Length", 100);
    t.OnGetText = [this](ui::TVirtualStringTree*, PVirtualNode n, int column, ui::TVSTTextType,
                         QString& text) {
      ++textCalls;
      text = QString("row %1 col %2").arg(reinterpret_cast<std::intptr_t>(n->data)).arg(column);
    };
  }
  // Rendering into an image paints at once, without a window on screen.
  void Paint() {
    QImage image(view->size(), QImage::Format_RGB32);
    view->render(&image);
  }
  std::unique_ptr<ui::VirtualTreeView> view;
  int textCalls = 0;
};

TEST_F(ViewFixture, FiftyThousandRowsAskOnlyVisibleRowsForText) {
  auto& t = view->Tree();
  t.BeginUpdate();
  for (std::intptr_t i = 0; i < 50000; ++i) {
    PVirtualNode n = t.AddChild(nullptr, reinterpret_cast<void*>(i));
    n->checkType = ui::ctTriStateCheckBox;
    n->checkState = ui::csCheckedNormal;
  }
  t.EndUpdate();
  Paint();
  // The extra two allow for rows cut off at the top and the bottom. Two columns ask for text,
  // hence twice this number of calls at most.
  int visibleRows = view->viewport()->height() / view->NodeHeight() + 2;
  EXPECT_GT(textCalls, 0);
  EXPECT_LE(textCalls, visibleRows * 2);
  // Scrolling to the last row still asks only for what is on screen.
  textCalls = 0;
  // A null parent means the root, so this is the last of the 50000 rows.
  t.ScrollIntoView(t.GetLastChild(nullptr), false);
  Paint();
  EXPECT_LE(textCalls, visibleRows * 2);
  EXPECT_FALSE(view->NodeRect(t.GetLastChild(nullptr)).isEmpty());
  EXPECT_TRUE(view->viewport()->rect().intersects(view->NodeRect(t.GetLastChild(nullptr))));
}

TEST_F(ViewFixture, ClicksFocusSelectAndToggleChecks) {
  auto& t = view->Tree();
  std::vector<PVirtualNode> n;
  for (std::intptr_t i = 0; i < 5; ++i) {
    n.push_back(t.AddChild(nullptr, reinterpret_cast<void*>(i)));
    t.SetCheckType(n.back(), ui::ctTriStateCheckBox);
  }
  QRect row2 = view->NodeRect(n[2]);
  // x = 150 is in column 0, beyond the check box. The later click at 250 is in column 1, which is
  // why the focused column becomes 1.
  Click(view->viewport(), QPoint(150, row2.center().y()));
  EXPECT_EQ(t.FocusedNode(), n[2]);
  EXPECT_EQ(t.GetSelectedNodes(), std::vector<PVirtualNode>{n[2]});
  QRect row4 = view->NodeRect(n[4]);
  Click(view->viewport(), QPoint(250, row4.center().y()), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(t.GetSelectedNodes(), (std::vector<PVirtualNode>{n[2], n[4]}));
  EXPECT_EQ(t.FocusedColumn(), 1);
  // The check box sits after the indent of column 0.
  QRect row0 = view->NodeRect(n[0]);
  int checkX = 16 + 7;
  Click(view->viewport(), QPoint(checkX, row0.center().y()));
  EXPECT_EQ(n[0]->checkState, ui::csCheckedNormal);
  EXPECT_EQ(t.FocusedNode(), n[4]);  // a check click leaves focus alone
  // Below the last row there is nothing to hit, and the answer is null, not the nearest row.
  EXPECT_EQ(view->GetNodeAt(QPoint(5, row4.bottom() + 40)), nullptr);
}

TEST_F(ViewFixture, InternalDragReportsOverAndDropWithTreeAsSource) {
  auto& t = view->Tree();
  // The view then starts a drag by itself when the mouse moves with the button held.
  t.Options().autoDrag = true;
  std::vector<PVirtualNode> n;
  for (std::intptr_t i = 0; i < 4; ++i) n.push_back(t.AddChild(nullptr, reinterpret_cast<void*>(i)));
  int starts = 0, overs = 0;
  // Starts with a value other than the expected one, so dmOnNode at the end must have come from
  // the drop.
  ui::TDropMode dropMode = ui::dmAbove;
  PVirtualNode dropTarget = nullptr;
  t.OnStartDrag = [&](ui::TVirtualStringTree*, void*&) { ++starts; };
  t.OnDragOver = [&](ui::TVirtualStringTree* s, const void* source, ui::TShiftState, ui::TDragState, QPoint,
                     ui::TDropMode, int&, bool& accept) {
    ++overs;
    // For a drag within the tree the source is the tree itself; comparing the two tells it from a
    // drag that comes from elsewhere.
    accept = source == s;
  };
  t.OnDragDrop = [&](ui::TVirtualStringTree* s, const void* source, const QMimeData*,
                     const QStringList& formats, ui::TShiftState, QPoint, int&, ui::TDropMode mode) {
    EXPECT_EQ(source, s);
    // An internal drag brings no formats, so a handler must go by the source.
    EXPECT_TRUE(formats.isEmpty());
    dropMode = mode;
    // The target row is still set while the handler runs, and this is where it has to be read.
    dropTarget = s->DropTargetNode();
  };
  QWidget* vp = view->viewport();
  QPointF from(100, view->NodeRect(n[0]).center().y());
  // The middle of a row means a drop on it, not above or below.
  QPointF to(100, view->NodeRect(n[3]).center().y());
  QMouseEvent press(QEvent::MouseButtonPress, from, vp->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                    {});
  QCoreApplication::sendEvent(vp, &press);
  // A move changes no button, so the button is NoButton while the left one is listed as held. This
  // single move, three rows down, has to start the drag.
  QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(vp, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, to, vp->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
  QCoreApplication::sendEvent(vp, &release);
  EXPECT_EQ(starts, 1);
  EXPECT_GE(overs, 1);
  EXPECT_EQ(dropMode, ui::dmOnNode);
  EXPECT_EQ(dropTarget, n[3]);
}

TEST_F(ViewFixture, InlineEditorCommitsItsText) {
  auto& t = view->Tree();
  t.Options().editable = true;
  PVirtualNode n = t.AddChild(nullptr, reinterpret_cast<void*>(7));
  QString committed;
  t.OnNewText = [&](ui::TVirtualStringTree*, PVirtualNode, int column, const QString& text) {
    EXPECT_EQ(column, 1);
    committed = text;
  };
  // Opens a QLineEdit inside the viewport, filled through OnGetText: row 7 and column 1 give "row
  // 7 col 1".
  ASSERT_TRUE(t.EditNode(n, 1));
  auto editors = view->viewport()->findChildren<QLineEdit*>();
  ASSERT_EQ(editors.size(), 1);
  EXPECT_EQ(editors[0]->text(), "row 7 col 1");
  // The view is never shown here, so isVisible() would be false; isVisibleTo asks only whether the
  // editor is hidden within the view.
  EXPECT_TRUE(editors[0]->isVisibleTo(view.get()));
  editors[0]->setText("renamed.m4r");
  EXPECT_TRUE(t.EndEditNode());
  EXPECT_EQ(committed, "renamed.m4r");
  // The editor is hidden but not deleted, and the same pointer serves for the second edit below.
  EXPECT_FALSE(editors[0]->isVisibleTo(view.get()));
  // Escape-like cancel: nothing committed.
  committed.clear();
  ASSERT_TRUE(t.EditNode(n, 1));
  editors[0]->setText("other");
  t.CancelEditNode();
  EXPECT_TRUE(committed.isEmpty());
}

TEST_F(ViewFixture, ArrowKeysStepOverRowsThatRefuseTheFocus) {
  auto& t = view->Tree();
  PVirtualNode file = t.AddChild(nullptr, reinterpret_cast<void*>(1));
  PVirtualNode header = t.AddChild(nullptr, reinterpret_cast<void*>(2));
  // In tree order the title follows its header, so the header lies between file and title for both
  // arrow keys.
  PVirtualNode title = t.AddChild(header, reinterpret_cast<void*>(3));
  t.OnFocusChanging = [&](ui::TVirtualStringTree*, PVirtualNode, PVirtualNode n, int, int, bool& allowed) {
    // Refusing the header must not stop the key: Down goes on from file to title, and Up goes back
    // past the header. The selection moves along with the focus.
    allowed = n != header;
  };
  t.ClickNode(file, 0, 0);
  auto press = [&](int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &e);
  };
  press(Qt::Key_Down);
  EXPECT_EQ(t.FocusedNode(), title);
  EXPECT_EQ(t.GetSelectedNodes(), std::vector<PVirtualNode>{title});
  press(Qt::Key_Up);
  EXPECT_EQ(t.FocusedNode(), file);
  press(Qt::Key_Space);
  EXPECT_EQ(file->checkState, ui::csUncheckedNormal);  // no check box: nothing to toggle
  // The same key now has a box to toggle, and the focused row becomes checked.
  t.SetCheckType(file, ui::ctCheckBox);
  press(Qt::Key_Space);
  EXPECT_EQ(file->checkState, ui::csCheckedNormal);
}

TEST_F(ViewFixture, RightClickAsksForThePopupMenu) {
  auto& t = view->Tree();
  // Lets a right click focus and select the row as a left click does, so the menu refers to the
  // row under the mouse.
  t.Options().rightClickSelect = true;
  PVirtualNode n = t.AddChild(nullptr, reinterpret_cast<void*>(1));
  int asked = 0;
  t.OnGetPopupMenu = [&](ui::TVirtualStringTree*, PVirtualNode node, int, QPoint, bool&, QMenu*& menu) {
    ++asked;
    EXPECT_EQ(node, n);
    // The menu goes back by reference. With null no menu opens, so the test isn't held up in a
    // menu's loop.
    menu = nullptr;  // an empty list shows no menu
  };
  Click(view->viewport(), QPoint(150, view->NodeRect(n).center().y()), Qt::RightButton);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(t.FocusedNode(), n);
  EXPECT_TRUE(t.Selected(n));
}

// Photos: cells of a fixed size, line by line across the width, each with its image above
// its check box and caption; the header goes and the columns stay.
TEST_F(ViewFixture, IconViewLaysRowsOutInCells) {
  auto& t = view->Tree();
  t.Options().showCheckBoxes = true;
  std::vector<PVirtualNode> nodes;
  for (std::intptr_t i = 0; i < 7; ++i) {
    PVirtualNode n = t.AddChild(nullptr, reinterpret_cast<void*>(i));
    n->checkType = ui::ctCheckBox;
    nodes.push_back(n);
  }
  // Smaller than the 100x106 cell, so it fits without scaling and leaves room for the caption
  // line.
  QPixmap thumb(80, 80);
  thumb.fill(Qt::red);
  view->SetImages({thumb});
  t.OnGetImageIndex = [](ui::TVirtualStringTree*, PVirtualNode, ui::TVTImageKind, int column, bool&,
                         int& index) {
    if (column == 0) index = 0;
  };
  const QSize cell(100, 106);
  view->SetIconView(true, cell);
  // Shown first, so that the viewport has its final size when the cells per line are counted from
  // it.
  view->show();
  ASSERT_TRUE(view->IconView());
  // Only whole cells count: a viewport 398 wide holds 3, and the strip to their right stays empty.
  const int perLine = view->viewport()->width() / cell.width();
  ASSERT_GE(perLine, 2);
  EXPECT_EQ(view->viewport()->geometry().top(), view->frameWidth()) << "no header above the cells";
  EXPECT_EQ(t.HeaderColumnCount(), 2);
  struct Case {
    int index;
    int line, place;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {perLine, 1, 0}, {perLine + 1, 1, 1}};
  for (const Case& c : cases) {
    const QRect rect = view->NodeRect(nodes[c.index]);
    EXPECT_EQ(rect, QRect(c.place * cell.width(), c.line * cell.height(), cell.width(), cell.height()))
        << "row " << c.index;
    EXPECT_EQ(view->GetNodeAt(rect.center()), nodes[c.index]) << "row " << c.index;
  }
  // With 3 cells this is x = 301, inside the viewport's height but past the last cell of the line.
  EXPECT_EQ(view->GetNodeAt(QPoint(perLine * cell.width() + 1, 5)), nullptr) << "right of the last cell";

  // The thumbnail is drawn whole in its cell, and the caption line holds the check box.
  QImage shot(view->viewport()->size(), QImage::Format_RGB32);
  view->viewport()->render(&shot);
  const QRect first = view->NodeRect(nodes[1]);
  // The two samples are 70 pixels apart, so both are red only if the image keeps nearly its full
  // height of 80.
  EXPECT_EQ(shot.pixelColor(first.center().x(), first.top() + 10), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(first.center().x(), first.top() + 80), QColor(Qt::red));
  // Near the left and bottom edges of the cell, in the line below the image.
  Click(view->viewport(), QPoint(first.left() + 8, first.bottom() - 10));
  EXPECT_EQ(nodes[1]->checkState, ui::csCheckedNormal) << "the check box under the image";
  Click(view->viewport(), first.center());
  EXPECT_EQ(t.FocusedNode(), nodes[1]);
  EXPECT_EQ(nodes[1]->checkState, ui::csCheckedNormal) << "a click on the picture only selects";

  auto press = [&](int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &e);
  };
  press(Qt::Key_Right);
  EXPECT_EQ(t.FocusedNode(), nodes[2]);
  press(Qt::Key_Down);
  // Down moves by a whole line: from 2 to 5 with 3 cells per line, to 6 with 4. Row 6 is the last,
  // so the expected index is capped there.
  EXPECT_EQ(t.FocusedNode(), nodes[std::min(6, 2 + perLine)]);
  press(Qt::Key_Left);
  EXPECT_EQ(t.FocusedNode(), nodes[std::min(6, 2 + perLine) - 1]);

  // Without a cell size this returns to the list, where a row is as high as NodeHeight again.
  view->SetIconView(false);
  EXPECT_EQ(view->NodeRect(nodes[1]).height(), view->NodeHeight()) << "back to rows";
  EXPECT_GT(view->viewport()->geometry().top(), view->frameWidth()) << "the header is back";
}

}  // namespace
