// The device's database to and from a file on the PC: saving it, telling where a backup came
// from, and restoring one through libgpod as a batch of its own.
#include <fcntl.h>
#include <gpod/itdb.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "outside/trackvault/atomic_file.h"
#include "outside/trackvault/backup_origin.h"
#include "outside/trackvault/database_check.h"
#include "outside/trackvault/device_files.h"
#include "outside/trackvault/gpod_check.h"
#include "outside/trackvault/unique_fd.h"
#include "outside/trackvault/vault_device.h"
#include "outside/trackvault/vault_log.h"
#include "platform/replace_file.h"
#include "platform/text.h"

namespace trackvault {

namespace {

// A database that may be restored: it passes the check in a child and libgpod reads it whole.
// Null, with the reason logged, for any other file.
ItdbPtr ReadRestorable(const std::string& source) {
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

BackupOrigin VaultDevice::Origin() const { return {serial_, firewireGuid_, modelName_, dbId_}; }

bool VaultDevice::BackupDatabase(const char16_t* path) try {
  std::string target = platform::Utf16ToUtf8(path);
  if (target.empty()) return false;
  std::lock_guard lock(mutex_);
  if (detached_) return false;
  UniqueFd database = deviceRoot_.OpenFile(DatabaseFile(), O_RDONLY);
  if (!database || !platform::ReplaceFileWith(target, [&](int fd) { return CopyFdInto(database.get(), fd); }))
    return false;
  // Without its side file the backup is still restorable; a restore then asks first.
  if (!WriteBackupOrigin(target, Origin())) Log("could not note the device beside the backup " + target);
  return true;
} catch (...) {
  return false;
}

std::uint8_t VaultDevice::CheckBackupOrigin(const char16_t* path) try {
  const std::string source = platform::Utf16ToUtf8(path);
  std::optional<BackupOrigin> from = ReadBackupOrigin(source);
  if (!from) {
    // A backup from before side files were kept tells only its database's own id.
    ItdbPtr parsed = ReadRestorable(source);
    if (!parsed) return kIPodBackupUnreadable;
    from = BackupOrigin{};
    from->databaseId = parsed->id;
  }
  std::lock_guard lock(mutex_);
  return SameDevice(*from, Origin()) ? kIPodBackupOfThisDevice : kIPodBackupOfOtherDevice;
} catch (...) {
  return kIPodBackupUnreadable;
}

bool VaultDevice::RestoreDatabase(const char16_t* path) try {
  const std::string source = platform::Utf16ToUtf8(path);
  ItdbPtr restored = ReadRestorable(source);
  if (!restored) return false;
  bool restoredWhole = false;
  {
    std::lock_guard lock(mutex_);
    if (detached_ || inBatch_ || iosDevice_ || readOnly_) {
      Log("the database of " + root_ + " cannot be restored now: the device is " +
          (detached_    ? "gone"
           : inBatch_   ? "in the middle of a batch"
           : iosDevice_ ? "of a kind that keeps its own databases"
                        : "mounted read-only"));
      return false;
    }
    // A device kept read-only for its layout or held by another program takes no database.
    if (!refusal_.empty() || !lock_.held() || !LayoutStillSound()) {
      Log("the database of " + root_ + " cannot be restored: " +
          (refusal_.empty() ? std::string("the device is not this program's to change") : refusal_));
      return false;
    }
    // Written by libgpod for this device, with its own SysInfo: a model that checks its
    // database's signature gets one made for it, whatever device the backup came from.
    itdb_set_mountpoint(restored.get(), root_.c_str());
    CarryArtwork(restored.get(), index_.db());
    // A batch of its own, journalled and read back as every write is; the user chose to put
    // this database in place of one that was damaged or did not read back.
    writeFault_.clear();
    damage_.clear();
    inBatch_ = true;
    photosChanged_ = false;
    copiedFiles_.clear();
    pendingDeletes_.clear();
    Bind(std::move(restored));
    parsed_ = true;
    if (Commit()) {
      restoredWhole = Load();
    } else {
      Log("restoring the database of " + root_ + " from " + source + " failed");
      Rollback();
    }
  }
  listeners_.Raise(kIPodEventRemoved);
  return restoredWhole;
} catch (...) {
  return false;
}

}  // namespace trackvault
