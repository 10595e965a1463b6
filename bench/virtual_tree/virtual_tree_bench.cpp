// A media list of many checked rows: ours (the virtual tree and its view) against a virtual
// table model of Qt's (texts made when asked) in a QTableView. Each side fills the list, paints it, selects
// every row, scrolls to the end and paints again, then removes the selected rows (ours one by one, always the
// first selected, as the lists do; Qt's in one call per range, its best way).
//   virtual_tree_bench [ROWS=50000] [ROUNDS=3]
// Prints "virtual_tree_list ratio: X" (our time over Qt's).

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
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

// Qt's fair counterpart of a virtual list: a table model that stores one id and one check per
// row and makes its texts when asked, shown in a QTableView.
class VirtualRows : public QAbstractTableModel {
 public:
  explicit VirtualRows(int rows) : ids_(static_cast<std::size_t>(rows)), checked_(ids_.size(), 1) {
    for (std::size_t i = 0; i < ids_.size(); ++i) ids_[i] = static_cast<int>(i);
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::DisplayRole) return QString("row %1 column %2").arg(ids_[row]).arg(index.column());
    if (role == Qt::CheckStateRole && index.column() == 0) return checked_[row] ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    return index.column() == 0 ? flags | Qt::ItemIsUserCheckable : flags;
  }
  bool removeRows(int row, int count, const QModelIndex& parent) override {
    beginRemoveRows(parent, row, row + count - 1);
    ids_.erase(ids_.begin() + row, ids_.begin() + row + count);
    checked_.erase(checked_.begin() + row, checked_.begin() + row + count);
    endRemoveRows();
    return true;
  }

 private:
  std::vector<int> ids_;
  std::vector<char> checked_;
};

double Reference(int rows) {
  auto t0 = std::chrono::steady_clock::now();
  QTableView view;
  view.resize(620, 400);
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  VirtualRows model(rows);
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
    model.removeRows(rowsToGo[begin], static_cast<int>(end - begin), {});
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
  std::printf(
      "virtual_tree_list compares: fill, paint, select all, scroll, remove the selection of %d rows;"
      " our virtual tree against a virtual QAbstractTableModel in a QTableView\n",
      rows);
  std::printf("%d rows: ours %.1f ms, Qt virtual table %.1f ms\n", rows, ours * 1e3, reference * 1e3);
  std::printf("virtual_tree_list ratio: %.3f\n", ours / reference);
  return 0;
}
