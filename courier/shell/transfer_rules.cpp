/*
 * Answers yes or no for transfer actions and drops, and picks a free playlist name. The answers
 * are worked out afresh from the device, container or tree nodes passed in, with no state kept
 * between calls.
 */
#include "courier/shell/transfer_rules.h"

#include "platform/text.h"

bool CanImportInto(IPodDevice* device, IPodContainer* container) {
  // The photo exception comes first; if any part of it fails, DeviceSupported decides alone, for a
  // null device too.
  if (container && device && container->GetKind() == kIPodKindPhoto) {
    IPodDeviceInfo* info = device->GetInfo();
    if (info && info->GetModelCode() == kPhotoOnlyModelCode) return true;
  }
  return DeviceSupported(device);
}

bool CanAddToPlaylist(IPodDevice* device, IPodContainer* container) {
  if (!device || !container) return false;
  switch (container->GetKind()) {
    case kIPodKindMusic:
    case kIPodKindVideo:
      return device->GetPlaylistCount() != 0;
    case kIPodKindPlaylist:
      // The source playlist is in the count itself: with a count of 1, a music list passes but the
      // playlist has nowhere to send its tracks.
      return device->GetPlaylistCount() > 1;
    default:
      return false;
  }
}

bool ExportsToITunes(IPodContainer* container) {
  if (!container) return false;
  std::uint32_t kind = container->GetKind();
  return kind == kIPodKindMusic || kind == kIPodKindVideo || kind == kIPodKindPlaylist;
}

std::u16string NewPlaylistName(const ui::TVirtualStringTree& tree, ui::PVirtualNode parent) {
  // The lowest free number wins: if children show 1 and 3, the answer ends in 2. Names are
  // compared whole, and case matters.
  for (std::uint32_t n = 1;; ++n) {
    std::u16string name = u"New Playlist " + platform::Utf8ToUtf16(std::to_string(n));
    bool taken = false;
    for (ui::PVirtualNode child = tree.GetFirstChild(parent); child && !taken;
         child = ui::TVirtualStringTree::GetNextSibling(child)) {
      const DeviceNodeData* data = NodeData(child);
      taken = data && data->text == name;
    }
    if (!taken) return name;
  }
}

bool AcceptsTrackDrop(const ui::TVirtualStringTree& tree, ui::PVirtualNode selected,
                      ui::PVirtualNode target) {
  if (!selected || !target) return false;
  IPodDevice* source = NodeDevice(selected);
  IPodDevice* device = NodeDevice(target);
  if (!source || !device) return false;
  if (device == source) return target != selected && IsPlaylistNode(tree, target);
  return tree.GetNodeLevel(target) == 0 || IsPlaylistNode(tree, target);
}
