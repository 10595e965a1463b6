#pragma once

#include <gpod/itdb.h>

#include <string>

#include "outside/trackvault/device_root.h"

namespace trackvault {

// Writing a device's photo database inside a batch, under the rules its track database keeps.
// libgpod appends the new pictures to the thumbnail files (.ithmb) and then writes the
// database, ignoring a failure of that last step. So before it writes, a small journal beside
// the track database notes the photo database as it is (its stamp, and a hard link or copy of
// it) and the size of every thumbnail file; after it, the database must read back with the
// photos meant. A batch that does not commit gets the photo database from before back and the
// thumbnail files cut back to their sizes, so that no picture is left that nothing names and
// a retry adds no second copy.

// Each file of the batch is reached beneath `root`, the iPod's folder, without following links.
// Writes `photos` to the iPod; false, with `reason`, when the
// new database is not in place or does not read back with the photos, after undoing the write.
bool WritePhotoBatch(const DeviceRoot& root, Itdb_PhotoDB* photos, std::string* reason);
// The batch's track database is in place: what was kept for an undo goes.
void EndPhotoBatch(const DeviceRoot& root);
// Settles a photo batch that a failed commit, a kill or an unplug left: `committed` when the
// batch's track database reached the device, so that the new photos stand; else undone.
// Nothing is done without the journal. Temporary files of ours that a kill left beside the
// track database ("TrackVault.previous.XXXXXX" and the like) are removed.
void SettlePhotoBatch(const DeviceRoot& root, bool committed);

}  // namespace trackvault
