/*
 * Shows three lists of choices and passes a click on a row to chain_, which works out the
 * dependent lists and calls back through OnChanged into ShowChain. The refill there moves the
 * current rows and so raises the same signals a click does; showing_ is set meanwhile, and the
 * three selection handlers drop what arrives then. FilterDockPlace stands apart as plain
 * arithmetic on rectangles and needs no window.
 */
#include "courier/shell/filter_form.h"

#include <QListWidget>
#include <algorithm>

#include "courier/shell/mui_context.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"

namespace {

constexpr int kColumnWidth = 175;
constexpr int kFormWidth = 560;
constexpr int kFormHeight = 260;

QListWidget* MakeList(QWidget* parent, const char* name, int x) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The constructor's x places follow from this width: 10, then 10 + 175 + 8 = 193, then 10 + 2 *
  // 183 = 376. Each list is 179 wide, which leaves a gap of 4, and the last one ends at 555 inside
  // the form's 560.
  list->setGeometry(x, 30, kColumnWidth + 4, kFormHeight - 40);
  return list;
}

QString SkinFile(const char* name) {
  const MuiContext* environment = AppEnvironment();
  if (!environment) return {};
  return QString::fromStdU16String(environment->dataFolder) + QStringLiteral("Skins/Forms/") +
         QString::fromLatin1(name);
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
  // A selected row of -1 means that there is no choice to show and leaves the list as it is.
  if (selected >= 0 && selected < list->count() && list->currentRow() != selected)
    list->setCurrentRow(selected);
}

}  // namespace

TFilterForm1::TFilterForm1(QWidget* owner) : ui::TForm(owner, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName("FilterForm1");
  ssSkinForm1 = new TssSkinForm(this);
  resize(kFormWidth, kFormHeight);
  ssSkinForm1->LoadGlyph(SkinFile("TFilterForm1.bmp"));
  ssSBClose = new TssSkinButton(this);
  ssSBClose->setObjectName("ssSBClose");
  ssSBClose->SetName(QStringLiteral("x"));
  ssSBClose->setGeometry(kFormWidth - 22, 6, 15, 13);
  ssSBClose->SetMask(true);
  ssSBClose->SetDivNum(kSkinStripStates);
  ssSBClose->LoadSkin(SkinFile("TFilterForm1.ssSBClose.bmp"));
  lvGenre = MakeList(this, "lvGenre", 10);
  lvArtist = MakeList(this, "lvArtist", 10 + kColumnWidth + 8);
  lvAlbum = MakeList(this, "lvAlbum", 10 + 2 * (kColumnWidth + 8));

  chain_.OnChanged = [this] { ShowChain(); };
  connect(lvGenre, &QListWidget::currentRowChanged, this, [this](int row) { lvGenreSelectItem(row); });
  connect(lvArtist, &QListWidget::currentRowChanged, this, [this](int row) { lvArtistSelectItem(row); });
  connect(lvAlbum, &QListWidget::currentRowChanged, this, [this](int row) { lvAlbumSelectItem(row); });
  ssSBClose->OnClick = [this](QWidget*) { ssSBCloseClick(); };
}

void TFilterForm1::ShowChain() {
  showing_ = true;
  Fill(lvGenre, chain_.Genres(), chain_.GenreRow());
  Fill(lvArtist, chain_.Artists(), chain_.ArtistRow());
  Fill(lvAlbum, chain_.Albums(), chain_.AlbumRow());
  showing_ = false;
}

void TFilterForm1::lvGenreSelectItem(int row) {
  // Qt reports row -1 when a list loses its current item, which is no choice.
  if (!showing_ && row >= 0) chain_.SelectGenre(row);
}

void TFilterForm1::lvArtistSelectItem(int row) {
  if (!showing_ && row >= 0) chain_.SelectArtist(row);
}

void TFilterForm1::lvAlbumSelectItem(int row) {
  if (!showing_ && row >= 0) chain_.SelectAlbum(row);
}

void TFilterForm1::ssSBCloseClick() { hide(); }

QPoint FilterDockPlace(const QRect& mainFrame, const QSize& filterSize, const QRect& screenArea) {
  QPoint place(mainFrame.left() + mainFrame.width(), mainFrame.top());
  if (screenArea.isEmpty()) return place;
  if (place.x() + filterSize.width() > screenArea.right() + 1) {
    const int left = mainFrame.left() - filterSize.width();
    // On a screen 1280 wide with the main frame at 200 and 800 wide, the right side would end at
    // 1000 + 560 = 1560 and the left side would start at -360, so the form goes to 1280 - 560 =
    // 720.
    place.setX(left >= screenArea.left() ? left : screenArea.right() + 1 - filterSize.width());
  }
  place.setX(std::max(place.x(), screenArea.left()));
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires; a form taller than the area starts at its top.
  place.setY(std::clamp(place.y(), screenArea.top(),
                        std::max(screenArea.top(), screenArea.bottom() + 1 - filterSize.height())));
  return place;
}
