#include "tone/medialist/virtual_string_tree_helper.h"

namespace tone {

void TVirtualStringTreeHelper::RemoveDiscDrives(std::uint32_t driveMask) {
  RemoveDiscItems(true, driveMask, std::u16string());
  const std::u16string& disc = DiscName();
  if (!disc.empty() && DriveInMask(driveMask, disc[0])) ClearTitles(Titles());
}

void TVirtualStringTreeHelper::RemoveDiscVolume(const std::u16string& mountPoint) {
  RemoveDiscItemsOnVolume(mountPoint);
  // A running load's worker fills the titles and the disc name; they are its own until it ends.
  if (LoadForm()) return;
  if (!DiscName().empty() && PathOnVolume(DiscName(), mountPoint)) ClearTitles(Titles());
}

bool TVirtualStringTreeHelper::HasDiscOnVolume(const std::u16string& mountPoint) const {
  if (!LoadForm() && !DiscName().empty() && PathOnVolume(DiscName(), mountPoint)) return true;
  return HasDiscItemsOnVolume(mountPoint);
}

}  // namespace tone
