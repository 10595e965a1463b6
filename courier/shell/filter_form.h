#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include "courier/shell/filter_chain.h"
#include "ui/form.h"

class QListWidget;
class TssSkinButton;
class TssSkinForm;

// Where the filter form docks: right of the main window's frame, top to top. When that leaves
// the screen area that shows the main window, it docks on the left instead, and it is kept
// inside that area when neither side has room.
QPoint FilterDockPlace(const QRect& mainFrame, const QSize& filterSize, const QRect& screenArea);

// The filter form docked to the right of the main window: genres, artists and albums of the
// selected track list. The choices live in a FilterChain; the form shows its lists.
class TFilterForm1 : public ui::TForm {
 public:
  explicit TFilterForm1(QWidget* owner);

  void SetListener(FilterListener* listener) { chain_.SetListener(listener); }
  void SetSource(IPodDevice* device, IPodContainer* container) { chain_.SetSource(device, container); }
  const FilterChain& Chain() const { return chain_; }

  QListWidget* lvGenre;
  QListWidget* lvArtist;
  QListWidget* lvAlbum;
  TssSkinForm* ssSkinForm1;
  TssSkinButton* ssSBClose;

 private:
  void ShowChain();
  void lvGenreSelectItem(int row);
  void lvArtistSelectItem(int row);
  void lvAlbumSelectItem(int row);
  void ssSBCloseClick();

  FilterChain chain_;
  bool showing_ = false;  // set while the lists are refilled, so that no selection event loops back
};
