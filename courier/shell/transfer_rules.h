#pragma once

#include <cstdint>
#include <string>

#include "courier/shell/device_node.h"

// When the main window's transfer and playlist actions may run, and where rows may be dropped:
// the decisions, kept apart from the widgets.

// The model code of the devices whose photo list takes pictures although the device is not
// supported otherwise.
inline constexpr std::int8_t kPhotoOnlyModelCode = 28;

// Import (and deletion) is open to a supported device, and to the photo list of the devices
// whose pictures may always be changed.
bool CanImportInto(IPodDevice* device, IPodContainer* container);
// Tracks of a music or video list go to any playlist of the device; those of a playlist need
// another playlist. Other lists have no tracks for playlists.
bool CanAddToPlaylist(IPodDevice* device, IPodContainer* container);
// The lists whose tracks can go to the iTunes folder.
bool ExportsToITunes(IPodContainer* container);

// The first "New Playlist %d" that no child of the parent shows.
std::u16string NewPlaylistName(const ui::TVirtualStringTree& tree, ui::PVirtualNode parent);

// Whether rows of the list shown for `selected` may be dropped on `target`: on the same device
// only another playlist, on another device its device node or one of its playlists.
bool AcceptsTrackDrop(const ui::TVirtualStringTree& tree, ui::PVirtualNode selected, ui::PVirtualNode target);
