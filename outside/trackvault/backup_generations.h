#pragma once

#include <string>

namespace trackvault {

// Automatic database backups keep this many generations: the newest under its own name,
// the older ones as "<name>.1" (the one before it) up to "<name>.<kBackupGenerations - 1>".
// Each may have its side file of origin ("<generation>.origin") beside it.
inline constexpr int kBackupGenerations = 5;

// Copies the database open as `databaseFd` (read from its start) to `newest`, keeping the generations: the
// copy is made and checked under a temporary name first, and only then are the older generations moved one
// step down (the oldest is dropped) and the copy put in place with `originText` as its side file. A failed
// copy leaves every generation as it was and no temporary file.
bool BackupWithGenerations(int databaseFd, const std::string& newest, const std::string& originText);

// Removes temporary files of backups cut short in `folder` (a backup folder, with its trailing
// "/"): only names of the shape "<name>itunesdb.XXXXXX", "<name>itunesdb.origin.XXXXXX" and
// the oldest generation moved aside ("<name>.itunesdb.4.dropped", with its side file).
void RemoveBackupLeftovers(const std::string& folder);

}  // namespace trackvault
