#pragma once

#include <cstdint>
#include <string>

#include "courier/shell/device_node.h"

// Building the device tree from the medium: the decisions of the main window's rebuild, kept
// apart from its widgets.

// Clears the tree and adds every device of the medium with its categories and then its
// playlists. Each device is given the work folder and the listener (again on every rebuild).
// Returns the number of devices added; with none the tree is left untouched.
std::uint32_t FillDeviceTree(ui::TVirtualStringTree& tree, IPodMedium* medium,
                             const std::u16string& workFolder, IPodListener2* listener);
// Adds one device's root node with its children; returns the root node.
ui::PVirtualNode AddDeviceNodes(ui::TVirtualStringTree& tree, IPodDevice* device,
                                const std::u16string& workFolder, IPodListener2* listener);
// Clears the tree and leaves the single node that asks for a device, selected.
void ShowNoDeviceNode(ui::TVirtualStringTree& tree);
// Selects and focuses a node; the tree's change event follows.
void SelectNode(ui::TVirtualStringTree& tree, ui::PVirtualNode node);
// The selected node (the focused one when several are selected), or null.
ui::PVirtualNode SelectedNode(const ui::TVirtualStringTree& tree);
// The view a selected node asks for: 1 for a device node with a device, 0 for the placeholder,
// 2 for a category or playlist; false for a deeper node.
bool WantedViewMode(const ui::TVirtualStringTree& tree, ui::PVirtualNode node, ViewMode& mode);
