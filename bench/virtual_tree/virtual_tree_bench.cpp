// A media list of many checked rows: ours (the virtual tree and its view) against Qt's item
// model and tree view holding the same rows. Each side fills the list, paints it, selects every
// row, scrolls to the end and paints again, then removes the selected rows (ours one by one,
// always the first selected, as the lists do; Qt's in one call per range, its best way).
//   virtual_tree_bench [ROWS=50000] [ROUNDS=3]
// Prints "virtual_tree_list ratio: X" (our time over Qt's).

#include <QApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/virtual_tree_view.h"

namespace {

constexpr int kColumns = 4;

void Paint(QWidget& w) {
  QImage image(w.size(), QImage::Format_RGB32);
  w.render(&image);
}

double Ours(int rows) {
  auto t0 = std::chrono::steady_clock::now();
  ui::VirtualTreeView view;
  view.resize(620, 400);
  auto& t = view.Tree();
  for (int c = 0; c < kColumns; ++c) t.AddColumn(QString("Column %1").arg(c), 150);
  t.OnGetText = [](ui::TVirtualStringTree*, ui::PVirtualNode n, int column, ui::TVSTTextType, QString& text) {
    text = QString("row %1 column %2").arg(reinterpret_cast<std::intptr_t>(n->data)).arg(column);
  };
  for (std::intptr_t i = 0; i < rows; ++i) {
    ui::PVirtualNode n = t.AddChild(nullptr, reinterpret_cast<void*>(i));
    n->checkType = ui::ctTriStateCheckBox;
    n->checkState = ui::csCheckedNormal;
  }
  Paint(view);
  t.SelectAll();
  t.ScrollIntoView(t.GetLastChild(nullptr), false);
  Paint(view);
  t.BeginUpdate();
  while (ui::PVirtualNode s = t.GetFirstSelected()) t.DeleteNode(s);
  t.EndUpdate();
  Paint(view);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Reference(int rows) {
  auto t0 = std::chrono::steady_clock::now();
  QTreeView view;
  view.resize(620, 400);
  view.setUniformRowHeights(true);
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  QStandardItemModel model(0, kColumns);
  for (int i = 0; i < rows; ++i) {
    QList<QStandardItem*> items;
    for (int c = 0; c < kColumns; ++c) {
      auto* item = new QStandardItem(QString("row %1 column %2").arg(i).arg(c));
      if (c == 0) {
        item->setCheckable(true);
        item->setCheckState(Qt::Checked);
      }
      items << item;
    }
    model.appendRow(items);
  }
  view.setModel(&model);
  Paint(view);
  view.selectAll();
  view.scrollToBottom();
  Paint(view);
  // Qt's best way to drop a selection: contiguous ranges, last first, one call each.
  QModelIndexList selected = view.selectionModel()->selectedRows();
  std::vector<int> rowsToGo;
  for (const QModelIndex& index : selected) rowsToGo.push_back(index.row());
  std::sort(rowsToGo.begin(), rowsToGo.end());
  for (std::size_t end = rowsToGo.size(); end > 0;) {
    std::size_t begin = end - 1;
    while (begin > 0 && rowsToGo[begin - 1] == rowsToGo[begin] - 1) --begin;
    model.removeRows(rowsToGo[begin], static_cast<int>(end - begin));
    end = begin;
  }
  Paint(view);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::max(10, std::atoi(argv[1])) : 50000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  double ours = 1e30, reference = 1e30;
  for (int i = 0; i < rounds; ++i) {
    ours = std::min(ours, Ours(rows));
    reference = std::min(reference, Reference(rows));
  }
  std::printf("%d rows: ours %.1f ms, Qt item view %.1f ms\n", rows, ours * 1e3, reference * 1e3);
  std::printf("virtual_tree_list ratio: %.3f\n", ours / reference);
  return 0;
}
