// Loads an iPod whose iTunesDB comes from the input, as the device list does, then makes one
// change (a new playlist, written at once) when the device takes changes. A change is only
// made to a database libgpod read whole, what it writes reads back whole with the playlist,
// and a refused change leaves the database as it was. libgpod parses the input in this process
// only after the bundle's checker has parsed it in a child, as the device load does.
#include <glib.h>
#include <gpod/itdb.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "outside/trackvault/database_check.h"
#include "outside/trackvault/gpod_check.h"
#include "outside/trackvault/vault_device.h"
#include "platform/program_folder.h"
#include "platform/temp_folder.h"

namespace {

std::string DatabasePath(const std::string& root) {
  gchar* path = itdb_get_itunesdb_path(root.c_str());
  fuzz::Check(path != nullptr, "the new iPod has a database path");
  std::string out = path;
  g_free(path);
  return out;
}

bool HasPlaylist(Itdb_iTunesDB* db, const char* name) {
  for (GList* item = db->playlists; item; item = item->next) {
    const auto* playlist = static_cast<Itdb_Playlist*>(item->data);
    if (playlist->name && std::strcmp(playlist->name, name) == 0) return true;
  }
  return false;
}

}  // namespace

// GLib and libgpod keep allocations of a damaged database's parse that no caller can free, as
// in the tests (tests/lsan.supp).
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\nleak:libgpod.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The checker is built beside the target's libraries, not in the target's own folder.
  platform::OverrideProgramFolder(SUITE_FUZZ_HELPER_FOLDER);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::TempFolder folder("fuzzipod");
  // A fresh iPod for every input: a change writes files beside the database.
  static unsigned serial = 0;
  platform::RemoveTree(folder.path() + "ipod" + std::to_string(serial));
  const std::string root = folder.path() + "ipod" + std::to_string(++serial) + "/";
  GError* error = nullptr;
  fuzz::Check(mkdir(root.c_str(), 0700) == 0 && itdb_init_ipod(root.c_str(), "MA002", "Fuzz iPod", &error),
              "the iPod folder is made");
  const std::string database = DatabasePath(root);
  const std::string input(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(database, input);

  bool whole = false;
  if (trackvault::TrackDatabasePassesCheck(database, nullptr)) {
    trackvault::ParsedDatabase before = trackvault::ParseFileChecked(database);
    whole = before.db != nullptr && before.error.empty() && before.damage.empty();
    if (before.db) itdb_free(before.db);
  }

  std::uint8_t status;
  {
    trackvault::VaultDevice device(root, "vfat");
    device.GetCategoryCount();
    device.GetPlaylistCount();
    status = device.CreatePlaylist(u"Fuzz Playlist", nullptr, 0);
  }
  if (status != kIPodOk) {
    fuzz::Check(fuzz::ReadFile(database) == input, "a refused change leaves the database as it was");
    return 0;
  }
  fuzz::Check(whole, "a change is made only to a database read whole");
  trackvault::ParsedDatabase after = trackvault::ParseFileChecked(database);
  fuzz::Check(after.db != nullptr && after.error.empty() && after.damage.empty(),
              "the written database reads whole");
  fuzz::Check(HasPlaylist(after.db, "Fuzz Playlist"), "the written database has the new playlist");
  itdb_free(after.db);
  return 0;
}
