// The device's database to and from a file on the PC: saving it, reading one to restore, and
// readying it to be written through libgpod as a batch of its own.
#include <fcntl.h>
#include <gpod/itdb.h>

#include <cstdint>
#include <unordered_map>

#include "outside/trackvault/atomic_file.h"
#include "outside/trackvault/backup_origin.h"
#include "outside/trackvault/database_check.h"
#include "outside/trackvault/device_database.h"
#include "outside/trackvault/device_files.h"
#include "outside/trackvault/gpod_check.h"
#include "outside/trackvault/vault_log.h"
#include "platform/replace_file.h"
#include "platform/unique_fd.h"

namespace trackvault {

ItdbPtr DeviceDatabase::ReadRestorable(const std::string& source) {
  if (source.empty() || !IsRegularFile(source)) {
    Log("the database to restore from " + source + " is not a file that can be read");
    return nullptr;
  }
  std::string refusal;
  if (!TrackDatabasePassesCheck(source, &refusal)) {
    Log("reading the database to restore from " + source + ": " + refusal);
    return nullptr;
  }
  // A database read only in part would replace the device's whole one with its part.
  ParsedDatabase check = ParseFileChecked(source);
  ItdbPtr parsed(check.db);
  if (!parsed || !check.damage.empty()) {
    Log("reading the database to restore from " + source + ": " +
        (!check.damage.empty() ? check.damage
         : check.error.empty() ? "does not parse"
                               : check.error));
    return nullptr;
  }
  return parsed;
}

namespace {

// A database read from a file has no artwork: tracks that the device holds now keep their
// pictures, found by database id, so that writing it does not drop them.
void CarryArtwork(Itdb_iTunesDB* restored, const Itdb_iTunesDB* current) {
  if (current == nullptr) return;
  std::unordered_map<std::uint64_t, Itdb_Track*> withArtwork;
  for (GList* item = current->tracks; item != nullptr; item = item->next) {
    auto* track = static_cast<Itdb_Track*>(item->data);
    if (track->dbid != 0 && itdb_track_has_thumbnails(track)) withArtwork[track->dbid] = track;
  }
  for (GList* item = restored->tracks; item != nullptr; item = item->next) {
    auto* track = static_cast<Itdb_Track*>(item->data);
    auto found = withArtwork.find(track->dbid);
    if (found == withArtwork.end()) continue;
    Itdb_Artwork* copy = itdb_artwork_duplicate(found->second->artwork);
    if (copy == nullptr) continue;
    itdb_artwork_free(track->artwork);
    track->artwork = copy;
  }
}

}  // namespace

bool DeviceDatabase::BackupTo(const std::string& target, const BackupOrigin& origin) {
  platform::UniqueFd database = deviceRoot_.OpenFile(DatabaseFile(), O_RDONLY);
  if (!database || !platform::ReplaceFileWith(target, [&](int fd) { return CopyFdInto(database.get(), fd); }))
    return false;
  // Without its side file the backup is still restorable; a restore then asks first.
  if (!WriteBackupOrigin(target, origin)) Log("could not note the device beside the backup " + target);
  return true;
}

bool DeviceDatabase::MayRestore() {
  // A device kept read-only for its layout or held by another program takes no database.
  if (!refusal_.empty() || !lock_.held() || !LayoutStillSound()) {
    Log("the database of " + root_ + " cannot be restored: " +
        (refusal_.empty() ? std::string("the device is not this program's to change") : refusal_));
    return false;
  }
  return true;
}

void DeviceDatabase::PrepareRestore(Itdb_iTunesDB* restored, const Itdb_iTunesDB* current) {
  // Written by libgpod for this device, with its own SysInfo: a model that checks its
  // database's signature gets one made for it, whatever device the backup came from.
  itdb_set_mountpoint(restored, root_.c_str());
  CarryArtwork(restored, current);
  // A batch of its own, journalled and read back as every write is; the user chose to put
  // this database in place of one that was damaged or did not read back.
  writeFault_.clear();
  damage_.clear();
  BeginBatch();
}

}  // namespace trackvault
