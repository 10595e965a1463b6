#pragma once

#include <cstdint>
#include <vector>

struct MuiItemInfo;

// One title of a loaded disc. The model's title list owns the items it names.
struct TitleData {
  std::int32_t titleNumber = 0;
  MuiItemInfo* titleItem = nullptr;
  std::vector<MuiItemInfo*> chapters;  // in chapter order
};
