#pragma once

#include <gpod/itdb.h>
#include <time.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "outside/trackvault/backup_origin.h"
#include "outside/trackvault/batch_journal.h"
#include "outside/trackvault/database_check.h"
#include "outside/trackvault/device_backups.h"
#include "outside/trackvault/device_layout.h"
#include "outside/trackvault/device_lock.h"
#include "outside/trackvault/device_root.h"
#include "outside/trackvault/gpod_ptr.h"

namespace trackvault {

// What a commit writes, and the name and origin of the backup it makes first.
struct DatabaseWrite {
  Itdb_iTunesDB* tracks = nullptr;
  Itdb_PhotoDB* photos = nullptr;  // written only when the batch changed photos
  std::string backupName;
  BackupOrigin origin;
  // Called once the photo database is in place, before the track database is written.
  std::function<void()> photosWritten;
};

// An iPod's database on the device, kept whole across faults: the load behind the checker and
// the device's lock, the batch's journal and the files it copies, the write that keeps the
// database from before until the new one has read back as meant, the recovery of a batch cut
// short, and the backups. It knows nothing of keys or lists. It has no lock of its own: its
// owner calls it under its lock.
class DeviceDatabase {
 public:
  // `root` with a trailing "/"; `deviceRoot` is that folder, opened, and outlives this.
  DeviceDatabase(std::string root, const DeviceRoot& deviceRoot)
      : root_(std::move(root)), deviceRoot_(deviceRoot) {}

  // Looks at the device's folders, takes its lock, settles what an earlier batch left, and
  // parses the database behind the check in a child process. Null when it does not parse; a
  // database read only in part comes back too, with damage() set.
  ItdbPtr Load();
  // The photo database, parsed behind its check; null also when there is none. One that is
  // there but may not be read sets *unreadable and is left alone, never replaced.
  PhotoDbPtr ParsePhotos(bool* unreadable);
  // What the last load found of the device's folders.
  const DeviceLayout& layout() const { return layout_; }
  // Why the device is kept read-only for its folders or its lock (the user is shown it).
  const std::string& refusal() const { return refusal_; }
  // Why the database was read only in part.
  const std::string& damage() const { return damage_; }
  // Nothing of the database or the device's files keeps the device read-only, and the lock is
  // this program's.
  bool Writable() const;
  // Looks at the device's folders again before libgpod writes into them; false, with the
  // device kept read-only from then on, when they have become links or odd files.
  bool LayoutStillSound();
  // The device went away: the lock goes; an open batch stays open until it is rolled back.
  void Detach();

  // The database below the root ("iPod_Control/iTunes/iTunesDB") and as a full path.
  std::string DatabaseFile() const;
  std::string DatabasePath() const;
  // Whether a file of `bytes` still fits beside what a commit needs.
  bool RoomFor(std::uint64_t bytes) const;

  // The batch.
  bool inBatch() const { return inBatch_; }
  void BeginBatch();
  // The batch has copied files or opened its journal: undoing it takes a rollback.
  bool TouchedDevice() const { return !copiedFiles_.empty() || journalOpen(); }
  bool journalOpen() const { return journal_ && journal_->open(); }
  void NotePhotosChanged() { photosChanged_ = true; }
  // A song of the device that goes only once the batch is written.
  void DeleteAfterCommit(std::string path) { pendingDeletes_.push_back(std::move(path)); }
  // Copies a song onto the device for `track`, journalled first; the commit flushes it.
  std::uint8_t CopyTrackFile(Itdb_Track* track, const std::string& from);
  bool Commit(const DatabaseWrite& write);
  // The result of a batch whose commit failed: kIPodNoSpace when the device is full.
  std::uint8_t CommitFailure() const;
  // The rollback of a batch whose device went away: when the device is there again, its
  // journal is settled as the next load would.
  void SettleAfterDetach();
  // Forgets the batch; the caller has settled the device.
  void EndBatch();

  // Backups.
  DeviceBackups& backups() { return backups_; }
  // Saves the database to a file on the PC, with its origin beside it.
  bool BackupTo(const std::string& target, const BackupOrigin& origin);
  // A database that may be restored: it passes the check in a child and libgpod reads it
  // whole. Null, with the reason logged, for any other file.
  static ItdbPtr ReadRestorable(const std::string& source);
  // Whether a database may be restored onto the device now; the reason is logged when not.
  bool MayRestore();
  // Readies `restored` to replace the device's database in a batch of its own, keeping the
  // pictures of the tracks of `current`.
  void PrepareRestore(Itdb_iTunesDB* restored, const Itdb_iTunesDB* current);

 private:
  // The device's database as the load reads it, behind the check in a child process; a
  // database the check refuses comes back as one that does not parse.
  ParsedDatabase ParseDeviceDatabase() const;
  // Our files and libgpod's folders, below the device's root ("iPod_Control/iTunes/..."); empty
  // when the device has no such folder.
  std::string ITunesFolder() const;
  std::string MusicFolder() const;
  std::string JournalFile() const;
  // Writes the new database; true once it is in place on the device, also when a step after
  // the swap failed (the file itself tells, against its stamp from before the write).
  bool WriteDatabase(const DatabaseWrite& write, const std::string& database, bool hadDatabase,
                     std::uint64_t oldSize, std::uint64_t oldHash);
  // A free name below the root for the next copy of `from`, named in the journal already; empty
  // when none could be reserved.
  std::string TakeCopyName(Itdb_Track* track, const std::string& from);
  // Opens the batch's journal on the device unless it is open; a new one names `copies` from
  // the start.
  bool EnsureJournal(const std::vector<std::string>& copies = {});
  // The database as it was before a commit, kept beside it (a hard link, or a copy where the
  // file system has none) until the new one has read back as meant, and put back over a new
  // one that did not: only when it still holds what the stamp from before the write says.
  std::string PreviousDatabaseFile() const;
  bool KeepPreviousDatabase(const std::string& database);
  bool PutPreviousDatabaseBack(const std::string& database, std::uint64_t oldSize, std::uint64_t oldHash);
  bool DropPreviousDatabase();
  // Settling a journal left by a batch: the renames after a swap, then the listed files that
  // the database on the device does not name, and libgpod's temporary databases. Only a swap
  // of the batch's own (the database from before it still kept beside a new one) lets the
  // renames and the removals happen.
  bool OurSwapHappened(const JournalEntries& entries) const;
  void FinishSwap();
  bool RecoverBatch(const JournalEntries& entries, const Itdb_iTunesDB* onDevice, bool swapped);
  // libgpod's temporary databases on the device (relative paths), and removing those that
  // were not there before the batch (and, for a journal found on the device, that were made
  // after its last line, `since`).
  std::vector<std::string> TemporaryDatabases() const;
  void RemoveTemporaryDatabases(const std::vector<std::string>& kept, const timespec* since = nullptr);
  void AutoBackup(const std::string& backupName, const BackupOrigin& origin);
  // Removes a song of the device's music folders; true also when there was nothing to remove.
  bool RemoveDeviceFile(const std::string& relative) const;

  const std::string root_;
  const DeviceRoot& deviceRoot_;  // every file of the device is reached through it
  DeviceLayout layout_;           // what the last load found of the device's folders
  DeviceLock lock_;               // held from the first load until the device goes
  std::string refusal_;           // why the device is kept read-only (the user is shown it)
  std::string damage_;            // why the database was read only in part; read-only while set
  std::string writeFault_;        // why a written database did not read back as meant
  bool inBatch_ = false;
  bool photosChanged_ = false;
  std::vector<std::string> copiedFiles_;     // deleted on rollback
  std::vector<std::string> pendingDeletes_;  // deleted after a successful commit
  std::optional<BatchJournal> journal_;      // open from the batch's first copy or its commit
  // Names in the open journal that no copy has taken yet, by the source's extension; every name
  // reserved under it.
  std::map<std::string, std::vector<std::string>> freeCopyNames_;
  std::unordered_set<std::string> reservedCopyNames_;
  DeviceBackups backups_;
};

}  // namespace trackvault
