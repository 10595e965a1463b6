#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace trackvault {

// The device a database backup was made from, kept in a small text file beside the backup
// ("<backup>.origin"), so that a restore can tell a backup of another device before it writes.
struct BackupOrigin {
  std::string serial, firewireGuid, model;
  std::uint64_t databaseId = 0;  // the id inside the database, which libgpod keeps across writes
};

std::string OriginFileOf(const std::string& backup);
std::string OriginText(const BackupOrigin& origin);
// Empty for a backup without a side file (made before they were kept, or by hand).
std::optional<BackupOrigin> ReadBackupOrigin(const std::string& backup);
// Writes the side file of `backup` as a complete new file.
bool WriteBackupOrigin(const std::string& backup, const BackupOrigin& origin);
// Whether a backup from `from` was made from the device `device`: by serial, else FireWire id,
// else database id, as far as both know them; a model that differs is another device.
bool SameDevice(const BackupOrigin& from, const BackupOrigin& device);

}  // namespace trackvault
