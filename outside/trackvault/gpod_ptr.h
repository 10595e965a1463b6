/*
 * Gives libgpod's parsed track and photo databases unique_ptr owners, each freed by its own
 * libgpod function, so early returns need no cleanup.
 */
#pragma once

#include <gpod/itdb.h>

#include <memory>

namespace trackvault {

// Owners of libgpod's parsed databases.
struct ItdbDeleter {
  void operator()(Itdb_iTunesDB* db) const { itdb_free(db); }
};
struct PhotoDbDeleter {
  void operator()(Itdb_PhotoDB* db) const { itdb_photodb_free(db); }
};
using ItdbPtr = std::unique_ptr<Itdb_iTunesDB, ItdbDeleter>;
using PhotoDbPtr = std::unique_ptr<Itdb_PhotoDB, PhotoDbDeleter>;

}  // namespace trackvault
