#pragma once

#include <string>

namespace trackvault {

// Whether libgpod may parse the photo database of the iPod at `root` in this process: the
// bundle's libgpod checker parses it first in a child process, since a damaged photo database
// can make the library fail an assertion, abort or read far past the file. False with `reason`
// naming the file when the child refused it, crashed or did not answer in time.
//
// Both checks pay for the child once per content: files that passed, in this run or an earlier
// one of the product (checked_databases.h), pass again while their content is the same.
bool PhotoDatabasePassesCheck(const std::string& root, std::string* reason);

// The same for a track database: `path` is an iPod folder (its database and artwork database
// parsed as the device's load parses them) or a database file alone. A damaged file can make
// the library abort on a huge allocation or crash. A database that RememberSoundTrackDatabase
// noted passes as well.
bool TrackDatabasePassesCheck(const std::string& path, std::string* reason);
// The check itself, in a child every time (nothing remembered).
bool CheckTrackDatabaseInChild(const std::string& path, std::string* reason);
// Notes the track database at `path` as it is now as sound: this program wrote it and read it
// back whole.
void RememberSoundTrackDatabase(const std::string& path);

}  // namespace trackvault
