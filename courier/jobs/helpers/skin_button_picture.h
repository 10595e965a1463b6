#pragma once

#include <vector>

class TssSkinButton;
namespace ui {
class TBitmap;
}

// Gives the button the picture at `index` of the list as its skin; nothing for an index
// outside the list.
void SetButtonSkinFromImageList(const std::vector<ui::TBitmap>& images, int index, TssSkinButton* button);
