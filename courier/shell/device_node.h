#pragma once

#include <cstdint>
#include <string>

#include "plug/track_vault.h"
#include "ui/virtual_string_tree.h"

// The record of one node of the device tree. Level 0 holds devices, level 1 their categories
// and then their playlists. Records are owned by the tree and freed by its deletion event.
struct DeviceNodeData {
  enum Kind : std::int32_t { kDevice = 0, kCategory = 1, kPlaylist = 2 };
  Kind kind = kDevice;
  IPodDevice* device = nullptr;  // owned by TrackVault
  bool isCategory = false;       // unset for a device
  std::uint64_t listId = 0;      // unset for a device
  std::u16string text;           // what the node shows
};

// The view the main window shows: no device, the device information, the track list.
enum ViewMode : std::uint8_t { kViewNoDevice = 0, kViewDeviceInfo = 1, kViewTrackList = 2 };

// The text of the single node shown while no device is connected.
inline constexpr const char16_t* kNoDeviceText = u"Please connect to iPod/iPhone/iPad";

DeviceNodeData* NodeData(ui::PVirtualNode node);
// The record's device; null for a null node or a node without record.
IPodDevice* NodeDevice(ui::PVirtualNode node);
// For a level-1 node the track list of its category or playlist; with levelOneOnly false a
// device node stands for its first child. Null otherwise.
IPodContainer* NodeContainer(const ui::TVirtualStringTree& tree, ui::PVirtualNode node, bool levelOneOnly);
// A level-1 node whose container exists and is not a category.
bool IsPlaylistNode(const ui::TVirtualStringTree& tree, ui::PVirtualNode node);
// Whether this program may change the device: it has an information object that says so.
bool DeviceSupported(IPodDevice* device);
// The device's own word on why it may not be changed (what the user can do about it); empty
// when it may be changed or gives none.
std::u16string ReadOnlyReason(IPodDevice* device);

// Frees each node's record when the node is deleted.
void InstallNodeDeletion(ui::TVirtualStringTree& tree);
// The tree shows each node's record text.
void InstallNodeText(ui::TVirtualStringTree& tree);

// Reads one of TrackVault's 260-unit texts.
template <class Object, class Method>
std::u16string ReadVaultText(Object* object, Method method) {
  char16_t buffer[kIPodTextCapacity] = {};
  (object->*method)(buffer, kIPodTextCapacity);
  buffer[kIPodTextCapacity - 1] = 0;
  return std::u16string(buffer);
}
