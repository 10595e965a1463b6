#include "courier/shell/filter_form.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 175;

QListWidget* MakeList(QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setFixedWidth(kColumnWidth + 4);
  return list;
}

// Refills a list only when its rows differ, so that a list is never emptied from inside its own
// selection event.
void Fill(QListWidget* list, const std::vector<std::u16string>& rows, int selected) {
  bool same = list->count() == static_cast<int>(rows.size());
  for (int i = 0; same && i < list->count(); ++i)
    same = list->item(i)->text() == QString::fromStdU16String(rows[static_cast<std::size_t>(i)]);
  if (!same) {
    list->clear();
    for (const std::u16string& row : rows) list->addItem(QString::fromStdU16String(row));
  }
  if (selected >= 0 && selected < list->count() && list->currentRow() != selected)
    list->setCurrentRow(selected);
}

}  // namespace

TFilterForm1::TFilterForm1(QWidget* owner) : ui::TForm(owner, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName("FilterForm1");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  ssSBClose = new QPushButton(QStringLiteral("x"), this);
  ssSBClose->setFixedSize(18, 18);
  auto* top = new QHBoxLayout;
  top->addStretch();
  top->addWidget(ssSBClose);
  layout->addLayout(top);
  lvGenre = MakeList(this);
  lvArtist = MakeList(this);
  lvAlbum = MakeList(this);
  layout->addWidget(lvGenre);
  layout->addWidget(lvArtist);
  layout->addWidget(lvAlbum);

  chain_.OnChanged = [this] { ShowChain(); };
  connect(lvGenre, &QListWidget::currentRowChanged, this, [this](int row) { lvGenreSelectItem(row); });
  connect(lvArtist, &QListWidget::currentRowChanged, this, [this](int row) { lvArtistSelectItem(row); });
  connect(lvAlbum, &QListWidget::currentRowChanged, this, [this](int row) { lvAlbumSelectItem(row); });
  connect(ssSBClose, &QPushButton::clicked, this, [this] { ssSBCloseClick(); });
}

void TFilterForm1::ShowChain() {
  showing_ = true;
  Fill(lvGenre, chain_.Genres(), chain_.GenreRow());
  Fill(lvArtist, chain_.Artists(), chain_.ArtistRow());
  Fill(lvAlbum, chain_.Albums(), chain_.AlbumRow());
  showing_ = false;
}

void TFilterForm1::lvGenreSelectItem(int row) {
  if (!showing_ && row >= 0) chain_.SelectGenre(row);
}

void TFilterForm1::lvArtistSelectItem(int row) {
  if (!showing_ && row >= 0) chain_.SelectArtist(row);
}

void TFilterForm1::lvAlbumSelectItem(int row) {
  if (!showing_ && row >= 0) chain_.SelectAlbum(row);
}

void TFilterForm1::ssSBCloseClick() { hide(); }
