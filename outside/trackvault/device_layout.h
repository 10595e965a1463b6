#pragma once

#include <string>

#include "outside/trackvault/device_root.h"

namespace trackvault {

// The journal, the lock and the kept database: our own files in the device's iTunes folder.
inline constexpr const char* kJournalName = "TrackVault.journal";
inline constexpr const char* kLockName = "TrackVault.lock";
inline constexpr const char* kPreviousDatabaseName = "TrackVault.previous";

// What a look at a device's own folders found, before libgpod (which opens files by their paths
// and follows links) is let near them. The folders that this program or libgpod reads or writes
// (iPod_Control, and iTunes, Music with its F.. folders, Artwork, Device below it; Photos with
// Thumbs, in the top folder or below iPod_Control) must be folders of the device itself, and
// every file in them a regular file or a folder.
struct DeviceLayout {
  std::string refusal;         // why the device is kept read-only (shown to the user); empty when sound
  bool tracksReadable = true;  // nothing the track database's parse opens is a link or a FIFO
  bool photosReadable = true;  // the same for the photo database
};
DeviceLayout CheckDeviceLayout(const DeviceRoot& root);

// The texts the user sees for a device kept read-only.
std::string LinkedFolderRefusal(const std::string& relative);
std::string OddFileRefusal(const std::string& relative);
std::string OddJournalRefusal();
std::string LargeJournalRefusal();
std::string LockedRefusal();
// The lock file cannot be made or locked (a planted folder, a file system without locks).
std::string UnlockableRefusal();

}  // namespace trackvault
