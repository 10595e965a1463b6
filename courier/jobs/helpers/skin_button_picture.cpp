/*
 * Copies the list's picture at a checked index into a button's skin and asks for a repaint; a null
 * button does nothing.
 */
#include "courier/jobs/helpers/skin_button_picture.h"

#include <cstddef>

#include "skin/ss_button.h"
#include "ui/bitmap.h"

void SetButtonSkinFromImageList(const std::vector<ui::TBitmap>& images, int index, TssSkinButton* button) {
  if (button == nullptr || index < 0 || static_cast<std::size_t>(index) >= images.size()) return;
  const ui::TBitmap picture(images[static_cast<std::size_t>(index)]);
  button->SetSkin(picture);
  button->update();
}
