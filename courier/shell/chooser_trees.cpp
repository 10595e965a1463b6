/*
 * Copies parts of the main device tree into a chooser's tree and picks the pictures for device and
 * list nodes. The copies are new nodes holding the same record pointers, so nothing here frees a
 * record, and a chooser has to be filled again once the main tree has been rebuilt.
 */
#include "courier/shell/chooser_trees.h"

#include "courier/shell/device_models.h"

void FillDestinationTree(const ui::TVirtualStringTree& main, ui::PVirtualNode source,
                         ui::TVirtualStringTree& chooser) {
  chooser.BeginUpdate();
  chooser.Clear();
  IPodDevice* sourceDevice = NodeDevice(source);
  for (ui::PVirtualNode root = main.GetFirst(); root; root = ui::TVirtualStringTree::GetNextSibling(root)) {
    IPodDevice* device = NodeDevice(root);
    // Leaves out the "please connect" placeholder too, as its record has no device.
    if (!device || device == sourceDevice) continue;
    ui::PVirtualNode deviceNode = chooser.AddChild(nullptr, NodeData(root));
    for (ui::PVirtualNode child = main.GetFirstChild(root); child;
         child = ui::TVirtualStringTree::GetNextSibling(child))
      if (IsPlaylistNode(main, child)) chooser.AddChild(deviceNode, NodeData(child));
  }
  chooser.EndUpdate();
}

void FillPlaylistTree(const ui::TVirtualStringTree& main, ui::PVirtualNode source,
                      ui::TVirtualStringTree& chooser) {
  chooser.BeginUpdate();
  chooser.Clear();
  for (ui::PVirtualNode root = main.GetFirst(); root; root = ui::TVirtualStringTree::GetNextSibling(root)) {
    ui::PVirtualNode deviceNode = nullptr;
    for (ui::PVirtualNode child = main.GetFirstChild(root); child;
         child = ui::TVirtualStringTree::GetNextSibling(child)) {
      // `source` is compared by node, so passing a device or category node excludes no playlist.
      if (child == source || !IsPlaylistNode(main, child)) continue;
      // The device row is made at its first eligible playlist; a device whose only playlist is
      // `source` therefore never appears.
      if (!deviceNode) deviceNode = chooser.AddChild(nullptr, NodeData(root));
      chooser.AddChild(deviceNode, NodeData(child));
    }
  }
  chooser.EndUpdate();
}

void DeviceTreeImageIndex(const ui::TVirtualStringTree& tree, ui::PVirtualNode node, int& imageIndex) {
  if (tree.GetNodeLevel(node) == 1) {
    if (IPodContainer* container = NodeContainer(tree, node, true))
      imageIndex = static_cast<int>(container->GetKind());
    // A level-1 node without a container stops here as well, so it never takes the model picture
    // of its device.
    return;
  }
  IPodDevice* device = NodeDevice(node);
  IPodDeviceInfo* info = device ? device->GetInfo() : nullptr;
  if (info) imageIndex = DeviceImageIndex(info->GetModelCode());
}
