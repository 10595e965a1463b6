/*
 * Forwards the user's picks and the opening of the list to plain callbacks.
 */
#include "ui/combo_box.h"

#include <QAbstractItemView>

namespace ui {

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
  QObject::connect(this, &QComboBox::activated, this, [this](int) {
    if (OnSelect) OnSelect(this);
  });
}

void TComboBox::SetDroppedWidth(int width) { droppedWidth_ = width; }

void TComboBox::showPopup() {
  // Runs before the width check and the popup, so the handler can still fill the entries.
  if (OnDropDown) OnDropDown(this);
  if (droppedWidth_ > width()) view()->setMinimumWidth(droppedWidth_);
  QComboBox::showPopup();
}

}  // namespace ui
