#pragma once

#include <gpod/itdb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trackvault {

// The counts a database file gives for itself: children of its track list, of its playlist
// list and of each playlist. Empty for a file whose layout this cannot follow (a compressed or
// big-endian database); then only libgpod's own warnings tell of damage.
struct HeaderCounts {
  std::uint32_t tracks = 0, playlists = 0;
  std::uint64_t members = 0;  // entries of all playlists together
};
std::optional<HeaderCounts> ReadHeaderCounts(const std::string& path);

// Parses a device's database with libgpod, keeping its warnings. A database that libgpod
// reads only in part (it warns of corruption and carries on, or finds fewer tracks or
// playlists than the file's own headers count) comes back with `damage` saying why.
struct ParsedDatabase {
  Itdb_iTunesDB* db = nullptr;  // owned by the caller
  std::string error;            // libgpod's text when the database did not parse
  std::string damage;           // empty when read whole
  std::vector<std::string> warnings;
};
ParsedDatabase ParseChecked(const std::string& root, const std::string& databaseFile);
// The same for the database file alone (no device around it), as a write is read back.
ParsedDatabase ParseFileChecked(const std::string& databaseFile);

// Compares the database written (read back from the device) with the one meant; an empty
// answer means they agree in tracks (ids, files, titles) and playlists (names, members).
std::string CompareDatabases(const Itdb_iTunesDB* meant, const Itdb_iTunesDB* written);

}  // namespace trackvault
