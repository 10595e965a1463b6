/*
 * Builds the device tree from the medium and answers questions about its selection. FillDeviceTree
 * clears the tree and calls AddDeviceNodes for each device, which adds a root and its lists. Each
 * node gets its own heap record, so InstallNodeDeletion has to be in effect before nodes are
 * removed.
 */
#include "courier/shell/device_tree.h"

#include "courier/shell/device_models.h"

namespace {

// The record passes to the tree; without the deletion callback it would leak.
ui::PVirtualNode AddNode(ui::TVirtualStringTree& tree, ui::PVirtualNode parent, DeviceNodeData record) {
  return tree.AddChild(parent, new DeviceNodeData(std::move(record)));
}

}  // namespace

ui::PVirtualNode AddDeviceNodes(ui::TVirtualStringTree& tree, IPodDevice* device,
                                const std::u16string& workFolder, IPodListener2* listener) {
  device->SetWorkFolder(workFolder.c_str());
  if (listener) device->AddListener(listener);
  ui::PVirtualNode root =
      AddNode(tree, nullptr,
              {DeviceNodeData::kDevice, device, false, 0, ReadVaultText(device, &IPodDevice::GetName)});
  for (std::uint32_t i = 0, n = device->GetCategoryCount(); i < n; ++i) {
    IPodListEntry* entry = device->GetCategory(i);
    if (!entry) continue;
    std::uint64_t id = entry->GetId();
    // The cast keeps the low 32 bits as the kind, so id 0x100000002 is named as kind 2, "Video".
    // The record stores the full id, which GetContainer needs later.
    AddNode(tree, root,
            {DeviceNodeData::kCategory, device, true, id, CategoryName(static_cast<std::uint32_t>(id))});
  }
  for (std::uint32_t i = 0, n = device->GetPlaylistCount(); i < n; ++i) {
    IPodListEntry* entry = device->GetPlaylist(i);
    if (!entry) continue;
    AddNode(tree, root,
            {DeviceNodeData::kPlaylist, device, false, entry->GetId(),
             ReadVaultText(entry, &IPodListEntry::GetName)});
  }
  return root;
}

std::uint32_t FillDeviceTree(ui::TVirtualStringTree& tree, IPodMedium* medium,
                             const std::u16string& workFolder, IPodListener2* listener) {
  std::uint32_t count = medium ? medium->GetDeviceCount() : 0;
  // Returning before Clear keeps the old nodes; ShowNoDeviceNode does its own clearing.
  if (count == 0) return 0;
  tree.BeginUpdate();
  tree.Clear();
  std::uint32_t added = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    IPodDevice* device = medium->GetDevice(i);
    // Null entries are not counted: three devices with one null return 2.
    if (!device) continue;
    AddDeviceNodes(tree, device, workFolder, listener);
    ++added;
  }
  for (ui::PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node)) tree.SetExpanded(node, true);
  tree.EndUpdate();
  return added;
}

void ShowNoDeviceNode(ui::TVirtualStringTree& tree) {
  tree.Clear();
  // The null device in this record is what makes WantedViewMode answer kViewNoDevice.
  SelectNode(tree, AddNode(tree, nullptr, {DeviceNodeData::kDevice, nullptr, false, 0, kNoDeviceText}));
}

void SelectNode(ui::TVirtualStringTree& tree, ui::PVirtualNode node) {
  if (!node) return;
  tree.ClearSelection();
  tree.SetFocusedNode(node);
  tree.SetSelected(node, true);
}

ui::PVirtualNode SelectedNode(const ui::TVirtualStringTree& tree) {
  ui::PVirtualNode focused = tree.FocusedNode();
  // Focus alone is not enough: a focused but unselected node gives way to the first selected one.
  if (focused && ui::TVirtualStringTree::Selected(focused)) return focused;
  return tree.GetFirstSelected();
}

bool WantedViewMode(const ui::TVirtualStringTree& tree, ui::PVirtualNode node, ViewMode& mode) {
  if (!node) return false;
  switch (tree.GetNodeLevel(node)) {
    case 0:
      mode = NodeDevice(node) ? kViewDeviceInfo : kViewNoDevice;
      return true;
    case 1:
      mode = kViewTrackList;
      return true;
    default:
      // `mode` keeps its former value here, as it does for a null node.
      return false;
  }
}
