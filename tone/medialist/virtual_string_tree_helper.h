#pragma once

#include <cstdint>
#include <string>

#include "courier/jobs/medialist/virtual_string_tree_helper.h"

namespace tone {

// The ringtone maker's media list: the shared model without check-all, remove-selected and
// apply-to-all, which its window does its own way, and with a duplicate test and removal
// by drive or volume.
class TVirtualStringTreeHelper : public ::TVirtualStringTreeHelper {
 public:
  void SetChecks(ui::PVirtualNode node, bool checked) = delete;
  void RemoveSelected() = delete;
  void ApplyToAll() = delete;

  // Whether a plain-file row has exactly this source path (case-sensitive); titles,
  // chapters and disc headers never count.
  bool HasSourcePath(const std::u16string& path) const { return HasPlainFileSource(path); }
  // Drops the rows of discs in the given drives; the title items of the loaded disc go at
  // once when its drive is among them.
  void RemoveDiscDrives(std::uint32_t driveMask);
  // The same for the volume mounted at `mountPoint`. While a disc load runs only rows go: its
  // titles are the worker's.
  void RemoveDiscVolume(const std::u16string& mountPoint);
  // Whether a listed disc row or the loaded disc (no running load's) lies on that volume.
  bool HasDiscOnVolume(const std::u16string& mountPoint) const;
};

}  // namespace tone
