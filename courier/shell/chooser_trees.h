#pragma once

#include "courier/shell/device_node.h"

// The trees of the two choosers of the main window. Their nodes carry the main tree's records
// without owning them: a chooser lives only while the main tree stands still.

// The destination of "To iPod": every device but the one holding `source`, each with its
// playlists.
void FillDestinationTree(const ui::TVirtualStringTree& main, ui::PVirtualNode source,
                         ui::TVirtualStringTree& chooser);
// The playlists of "Add to Playlist": every playlist but `source`, under its device; devices
// without such playlists are left out.
void FillPlaylistTree(const ui::TVirtualStringTree& main, ui::PVirtualNode source,
                      ui::TVirtualStringTree& chooser);
// The image a node of the main tree or of a chooser shows: a list's kind, a device's model
// picture. Leaves the index alone when the node has neither.
void DeviceTreeImageIndex(const ui::TVirtualStringTree& tree, ui::PVirtualNode node, int& imageIndex);
