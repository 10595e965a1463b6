#pragma once

#include <string>

namespace trackvault {

// Automatic database backups keep this many generations: the newest under its own name,
// the older ones as "<name>.1" (the one before it) up to "<name>.<kBackupGenerations - 1>".
inline constexpr int kBackupGenerations = 5;

// Moves the older generations of `newest` one step down (the oldest is dropped), then copies
// `database` to `newest`. A failed copy leaves the moved generations and no partial file.
bool BackupWithGenerations(const std::string& database, const std::string& newest);

}  // namespace trackvault
