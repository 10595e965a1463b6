/*
 * Reads the records attached to tree nodes and resolves them to TrackVault devices and containers.
 * A record holds a list id and no container pointer, so NodeContainer asks the device again on
 * each call.
 */
#include "courier/shell/device_node.h"

#include <QString>

DeviceNodeData* NodeData(ui::PVirtualNode node) {
  return static_cast<DeviceNodeData*>(ui::TVirtualStringTree::GetNodeData(node));
}

IPodDevice* NodeDevice(ui::PVirtualNode node) {
  DeviceNodeData* data = NodeData(node);
  return data ? data->device : nullptr;
}

IPodContainer* NodeContainer(const ui::TVirtualStringTree& tree, ui::PVirtualNode node, bool levelOneOnly) {
  if (!node) return nullptr;
  int level = tree.GetNodeLevel(node);
  if (level == 0 && !levelOneOnly) {
    // Categories are added before playlists, so this is the device's first category if it has one.
    node = tree.GetFirstChild(node);
    level = 1;
  }
  if (level != 1) return nullptr;
  DeviceNodeData* data = NodeData(node);
  if (!data || !data->device) return nullptr;
  return data->device->GetContainer(data->listId, data->isCategory ? 1 : 0);
}

bool IsPlaylistNode(const ui::TVirtualStringTree& tree, ui::PVirtualNode node) {
  IPodContainer* container = NodeContainer(tree, node, true);
  // The container itself tells a category from a playlist here; the record's isCategory flag only
  // steers the lookup.
  return container && !container->IsMaster();
}

bool DeviceSupported(IPodDevice* device) {
  if (!device) return false;
  IPodDeviceInfo* info = device->GetInfo();
  return info && info->IsSupported();
}

std::u16string ReadOnlyReason(IPodDevice* device) {
  IPodDeviceInfo* info = device ? device->GetInfo() : nullptr;
  if (!info || info->IsSupported()) return {};
  return ReadVaultText(info, &IPodDeviceInfo::GetReadOnlyReason);
}

// Meant for the tree that owns the records. On a chooser's tree it would delete records the main
// tree still uses.
void InstallNodeDeletion(ui::TVirtualStringTree& tree) {
  tree.OnFreeNode = [](ui::TVirtualStringTree*, ui::PVirtualNode node) {
    delete NodeData(node);
    ui::TVirtualStringTree::SetNodeData(node, nullptr);
  };
}

void InstallNodeText(ui::TVirtualStringTree& tree) {
  tree.OnGetText = [](ui::TVirtualStringTree*, ui::PVirtualNode node, int, ui::TVSTTextType, QString& text) {
    if (DeviceNodeData* data = NodeData(node)) text = QString::fromStdU16String(data->text);
  };
}
