#include "outside/trackvault/device_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "outside/trackvault/atomic_file.h"
#include "outside/trackvault/device_files.h"
#include "outside/trackvault/device_space.h"
#include "outside/trackvault/glib_ptr.h"
#include "outside/trackvault/gpod_check.h"
#include "outside/trackvault/photo_batch.h"
#include "outside/trackvault/vault_log.h"
#include "plug/track_vault.h"

namespace trackvault {

namespace {

// Room left on the device beyond the file and two more copies of the database (a commit keeps
// the old database and writes the new one beside it), for the file system.
constexpr std::uint64_t kSpareBytes = 1024 * 1024;

// The first four bytes of a photo database.
constexpr char kPhotoDatabaseMagic[] = "mhfd";

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Files of a database by their place on the device, in lower case (iPods use FAT, which
// ignores case): "ipod_control/music/f00/abcd.mp3".
std::set<std::string> NamedFiles(const Itdb_iTunesDB* db) {
  std::set<std::string> named;
  if (db == nullptr) return named;
  for (GList* item = db->tracks; item != nullptr; item = item->next) {
    const auto* track = static_cast<const Itdb_Track*>(item->data);
    if (track->ipod_path == nullptr) continue;
    std::string path = track->ipod_path;
    std::replace(path.begin(), path.end(), ':', '/');
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    named.insert(LowerAscii(path));
  }
  return named;
}

}  // namespace

// ---- loading ----

ItdbPtr DeviceDatabase::Load() {
  // libgpod opens the device's files by their paths and follows links: nothing of the device
  // reaches it before its folders have been looked at.
  layout_ = CheckDeviceLayout(deviceRoot_);
  refusal_ = layout_.refusal;
  if (!refusal_.empty()) Log(root_ + ": " + refusal_);
  const std::string itunes = ITunesFolder();
  if (refusal_.empty() && !itunes.empty() && !lock_.held()) {
    const DeviceLock::State state = lock_.Take(deviceRoot_, itunes + "/" + kLockName);
    if (state == DeviceLock::State::kTaken) {
      refusal_ = LockedRefusal();
      Log("another program holds the lock of " + root_ + "; the device is kept read-only");
    } else if (state == DeviceLock::State::kNoAccess) {
      // A file system mounted read-only says so by itself; anything else the user is told.
      const int reason = errno;
      Log("could not take the lock of " + root_ + ": " + std::strerror(reason));
      if (reason != EROFS) refusal_ = UnlockableRefusal();
    }
  }
  // A batch cut short (a kill, an unplug, a failed call) left its journal: its new database
  // may be in place already, with the step after the swap still to do. Only the holder of the
  // lock settles it: another program's batch may be running.
  JournalEntries pending;
  bool swapped = false;
  const std::string journalFile = JournalFile();
  if (refusal_.empty() && lock_.held() && !journalFile.empty()) {
    pending = BatchJournal::Read(deviceRoot_, journalFile);
    if (pending.tooLarge || pending.unreadable) {
      refusal_ = pending.tooLarge ? LargeJournalRefusal() : OddJournalRefusal();
      Log(root_ + ": " + journalFile + ": " + refusal_ + " (" + std::strerror(errno) + ")");
      pending = JournalEntries{};
    }
    swapped = pending.present && OurSwapHappened(pending);
    if (swapped) FinishSwap();
    // Photos stand or fall with the track database of their batch.
    SettlePhotoBatch(deviceRoot_, !pending.present || swapped);
  }
  ParsedDatabase parsed;
  if (layout_.tracksReadable)
    parsed = ParseDeviceDatabase();
  else
    parsed.error = refusal_;
  ItdbPtr db(parsed.db);
  if (!parsed.error.empty()) Log("the database of " + root_ + " does not parse: " + parsed.error);
  constexpr std::size_t kWarningsLogged = 8;
  for (std::size_t i = 0; i < parsed.warnings.size() && i < kWarningsLogged; ++i)
    Log("reading the database of " + root_ + ": " + parsed.warnings[i]);
  if (!db) return db;
  // A database read only in part would lose what was not read at the next write.
  damage_ = parsed.damage;
  if (!damage_.empty())
    Log("the database of " + root_ + " was read only in part (" + damage_ +
        "); the device is kept read-only so that nothing of it is lost");
  else if (pending.present)  // what cannot be settled now waits for the next load
    RecoverBatch(pending, db.get(), swapped);
  return db;
}

PhotoDbPtr DeviceDatabase::ParsePhotos(bool* unreadable) {
  PhotoDbPtr photos;
  GError* error = nullptr;
  // A device without a photo database gets one only when a photo is added.
  GCharPtr photoDatabase(itdb_get_photodb_path(root_.c_str()));
  if (!photoDatabase) return photos;
  // A photo database that does not parse is left alone, never replaced by a new one. libgpod
  // answers an empty database for a damaged file, so its header is looked at first, and it
  // may crash on damaged records, so a child process parses them before this one does.
  std::string refusal;
  char head[4] = {};
  platform::UniqueFd file = deviceRoot_.OpenFile(deviceRoot_.Relative(photoDatabase.get()), O_RDONLY);
  if (file && read(file.get(), head, sizeof head) == sizeof head &&
      std::memcmp(head, kPhotoDatabaseMagic, sizeof head) == 0) {
    if (PhotoDatabasePassesCheck(root_, &refusal))
      photos.reset(itdb_photodb_parse(root_.c_str(), &error));
    else
      Log("photo database refused: " + refusal);
  }
  LogError(std::string(photoDatabase.get()), error);
  if (!photos) *unreadable = true;
  return photos;
}

ParsedDatabase DeviceDatabase::ParseDeviceDatabase() const {
  // libgpod may abort or crash on a damaged database: a child process parses it first.
  std::string refusal;
  if (TrackDatabasePassesCheck(root_, &refusal)) return ParseChecked(root_, DatabasePath());
  ParsedDatabase refused;
  refused.error = refused.damage = refusal;
  return refused;
}

bool DeviceDatabase::Writable() const {
  return damage_.empty() && writeFault_.empty() && refusal_.empty() && lock_.held();
}

void DeviceDatabase::Detach() {
  // An open batch stays open: its next change answers kIPodRollback and its commit fails, so
  // that the worker stops and rolls back.
  pendingDeletes_.clear();
  // The device may come back under another load at once; an open batch's rollback takes the
  // lock again for what it settles.
  lock_.Release();
}

// ---- files ----

std::string DeviceDatabase::ITunesFolder() const {
  GCharPtr folder(itdb_get_itunes_dir(root_.c_str()));
  return folder ? deviceRoot_.Relative(folder.get()) : std::string();
}

std::string DeviceDatabase::MusicFolder() const {
  GCharPtr folder(itdb_get_music_dir(root_.c_str()));
  return folder ? deviceRoot_.Relative(folder.get()) : std::string();
}

std::string DeviceDatabase::JournalFile() const {
  const std::string folder = ITunesFolder();
  return folder.empty() ? std::string() : folder + "/" + kJournalName;
}

std::string DeviceDatabase::DatabaseFile() const { return deviceRoot_.Relative(DatabasePath()); }

std::string DeviceDatabase::DatabasePath() const {
  GCharPtr path(itdb_get_itunesdb_path(root_.c_str()));
  return path ? std::string(path.get()) : std::string();
}

std::string DeviceDatabase::PreviousDatabaseFile() const {
  const std::string folder = ITunesFolder();
  return folder.empty() ? std::string() : folder + "/" + kPreviousDatabaseName;
}

bool DeviceDatabase::LayoutStillSound() {
  if (!refusal_.empty()) return false;
  const DeviceLayout now = CheckDeviceLayout(deviceRoot_);
  if (now.refusal.empty()) return true;
  layout_ = now;
  refusal_ = now.refusal;
  Log(root_ + ": " + refusal_);
  return false;
}

bool DeviceDatabase::RoomFor(std::uint64_t bytes) const {
  // A commit keeps the old database (a copy where the file system has no links) and writes the
  // new one beside it: an add must leave room for both.
  struct stat database {};
  const std::uint64_t databaseBytes =
      deviceRoot_.Stat(DatabaseFile(), &database) && S_ISREG(database.st_mode) ? database.st_size : 0;
  std::optional<std::uint64_t> freeBytes = FreeBytesOf(root_);
  return !freeBytes || *freeBytes >= bytes + 2 * databaseBytes + kSpareBytes;
}

// ---- the database from before a write ----

bool DeviceDatabase::KeepPreviousDatabase(const std::string& database) {
  const std::string previous = PreviousDatabaseFile();
  if (previous.empty()) return false;
  // One still there is ours, left by a batch whose load found the device read-only.
  if (!deviceRoot_.RemoveFile(previous) && errno != ENOENT) {
    Log("could not remove " + previous + " on " + root_ + ": " + std::strerror(errno));
    return false;
  }
  // libgpod writes the new database beside the old one and renames it into place, so a link
  // keeps the old file at no cost; FAT has no links.
  if (deviceRoot_.Link(database, previous) || deviceRoot_.CopyFile(database, previous)) return true;
  Log("could not keep the database of " + root_ + " before writing over it: " + std::strerror(errno));
  return false;
}

bool DeviceDatabase::PutPreviousDatabaseBack(const std::string& database, std::uint64_t oldSize,
                                             std::uint64_t oldHash) {
  const std::string previous = PreviousDatabaseFile();
  std::uint64_t size = 0, hash = 0;
  if (previous.empty() || !StampOfFile(deviceRoot_, previous, &size, &hash) || size != oldSize ||
      hash != oldHash) {
    Log("the database from before the write is not kept on " + root_ + "; it cannot be put back");
    return false;
  }
  if (!deviceRoot_.Rename(previous, database)) {
    Log("could not put the database from before the write back on " + root_ + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

bool DeviceDatabase::DropPreviousDatabase() {
  const std::string previous = PreviousDatabaseFile();
  if (previous.empty() || deviceRoot_.RemoveFile(previous) || errno == ENOENT) return true;
  Log("could not remove " + previous + " on " + root_ + ": " + std::strerror(errno));
  return false;
}

// ---- recovery ----

bool DeviceDatabase::OurSwapHappened(const JournalEntries& entries) const {
  // The database no longer holds what the stamp says, and the database from before the write
  // is still kept beside it: the batch's own write swapped it in. A stamp that matches nothing
  // (a stale or a planted journal) proves no swap, and touches nothing.
  if (!entries.hasStamp) return false;
  std::uint64_t size = 0, hash = 0;
  if (!StampOfFile(deviceRoot_, DatabaseFile(), &size, &hash)) return false;
  if (size == entries.stampSize && hash == entries.stampHash) return false;
  return StampOfFile(deviceRoot_, PreviousDatabaseFile(), &size, &hash) && size == entries.stampSize &&
         hash == entries.stampHash;
}

void DeviceDatabase::FinishSwap() {
  // The renames that follow the swap, done again (they are idempotent): "Play Counts" has been
  // merged into the new database.
  GError* error = nullptr;
  if (!itdb_rename_files(root_.c_str(), &error)) LogError("finishing the last write on " + root_, error);
}

bool DeviceDatabase::RecoverBatch(const JournalEntries& entries, const Itdb_iTunesDB* onDevice,
                                  bool swapped) {
  // Exactly the files the batch listed, of the kinds a batch makes, and only those the
  // database on the device does not name: songs copied by a batch that never reached the
  // database, and removals of one whose own new database is in place.
  const std::set<std::string> named = NamedFiles(onDevice);
  const std::string music = MusicFolder();
  bool done = true;
  auto settle = [&](const std::string& relative) {
    if (named.count(LowerAscii(relative)) != 0 || !IsInMusicFolders(relative, music)) return;
    if (!RemoveDeviceFile(relative)) {
      Log("could not remove " + relative + " on " + root_ + ": " + std::strerror(errno));
      done = false;
    }
  };
  for (const std::string& relative : entries.copied)
    if (IsCopyOfABatch(relative, music) &&
        std::find(entries.notOurs.begin(), entries.notOurs.end(), relative) == entries.notOurs.end())
      settle(relative);
  if (swapped)
    for (const std::string& relative : entries.deleted) settle(relative);
  // The database from before goes once nothing depends on it: while it is there, the next
  // load still knows that the swap was the batch's own.
  if (done) done = DropPreviousDatabase();
  if (entries.begun && entries.hasStamp) RemoveTemporaryDatabases(entries.kept, &entries.modified);
  if (done && !deviceRoot_.RemoveFile(JournalFile()) && errno != ENOENT) done = false;
  if (done && journal_) journal_->Drop();
  return done;
}

std::vector<std::string> DeviceDatabase::TemporaryDatabases() const {
  // libgpod writes each database as "<name>.XXXXXX" beside it and renames it over the old one;
  // a write cut short leaves that file.
  struct Place {
    gchar* (*folder)(const gchar*);
    std::vector<std::string> names;
  };
  const Place places[] = {{itdb_get_itunes_dir, {"iTunesDB.", "iTunesCDB."}},
                          {itdb_get_artwork_dir, {"ArtworkDB."}},
                          {itdb_get_photos_dir, {"Photo Database."}}};
  constexpr std::size_t kTemporarySuffix = 6;
  std::vector<std::string> found;
  for (const Place& place : places) {
    GCharPtr path(place.folder(root_.c_str()));
    const std::string folder = path ? deviceRoot_.Relative(path.get()) : std::string();
    if (folder.empty()) continue;
    for (const DeviceRoot::Entry& entry : deviceRoot_.List(folder)) {
      const std::string& name = entry.name;
      for (const std::string& base : place.names) {
        if (name.size() != base.size() + kTemporarySuffix || name.compare(0, base.size(), base) != 0)
          continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(base.size()), name.end(),
                         [](char c) { return g_ascii_isalnum(c); }))
          continue;
        if (entry.regular) found.push_back(folder + "/" + name);
      }
    }
  }
  return found;
}

void DeviceDatabase::RemoveTemporaryDatabases(const std::vector<std::string>& kept, const timespec* since) {
  // Only files of that shape that appeared during the batch are ours: libgpod makes them after
  // the journal's last line, the stamp of the database it replaces.
  for (const std::string& relative : TemporaryDatabases()) {
    if (std::find(kept.begin(), kept.end(), relative) != kept.end()) continue;
    struct stat info {};
    if (since != nullptr && (!deviceRoot_.Stat(relative, &info) || info.st_mtim.tv_sec < since->tv_sec ||
                             (info.st_mtim.tv_sec == since->tv_sec && info.st_mtim.tv_nsec < since->tv_nsec)))
      continue;
    deviceRoot_.RemoveFile(relative);
  }
}

bool DeviceDatabase::RemoveDeviceFile(const std::string& relative) const {
  // A link or anything else that is no regular file (EINVAL) is no song of ours: it stays, and
  // nothing is left to do about it.
  return deviceRoot_.RemoveFile(relative) || errno == ENOENT || errno == EINVAL;
}

// ---- batches ----

void DeviceDatabase::BeginBatch() {
  inBatch_ = true;
  photosChanged_ = false;
  copiedFiles_.clear();
  pendingDeletes_.clear();
}

void DeviceDatabase::EndBatch() {
  journal_.reset();
  copiedFiles_.clear();
  pendingDeletes_.clear();
  inBatch_ = false;
  photosChanged_ = false;
}

std::uint8_t DeviceDatabase::CommitFailure() const {
  // A commit writes the new database beside the old one and keeps a copy of the old: a device
  // without room for that was full, whichever write it was that failed.
  std::uint64_t databaseBytes = 0;
  IsRegularFile(DatabasePath(), &databaseBytes);
  const std::optional<std::uint64_t> freeBytes = FreeBytesOf(root_);
  return freeBytes && *freeBytes < 2 * databaseBytes + kSpareBytes ? kIPodNoSpace : kIPodFileError;
}

bool DeviceDatabase::EnsureJournal(const std::vector<std::string>& copies) {
  if (journal_ && journal_->open()) return true;
  const std::string file = JournalFile();
  if (file.empty() || !lock_.held()) return false;
  // A journal that an earlier load could not settle still lists files of ours; it is never
  // overwritten, so a device in that state takes no new batch.
  struct stat info;
  if (deviceRoot_.Stat(file, &info)) {
    Log("an unfinished batch journal stays on " + root_ + "; no new batch until it is settled");
    return false;
  }
  journal_.emplace(deviceRoot_, file);
  if (journal_->Begin(TemporaryDatabases(), copies)) return true;
  const int beginErrno = errno;
  Log("could not write the batch journal on " + root_ + ": " + std::strerror(beginErrno));
  if (beginErrno != EEXIST) deviceRoot_.RemoveFile(file);  // else it is the unsettled one
  journal_.reset();
  return false;
}

bool DeviceDatabase::Commit(const DatabaseWrite& write) {
  // Everything the batch copies is in the journal already; what it deletes and the database
  // it replaces go there before the new database is written.
  // libgpod writes into the device's folders by their paths: they are looked at once more.
  if (!LayoutStillSound()) return false;
  const std::string database = DatabaseFile();
  if (database.empty() || !EnsureJournal()) return false;
  std::vector<std::string> deleted;
  for (const std::string& path : pendingDeletes_) {
    std::string relative = deviceRoot_.Relative(path);
    if (!relative.empty()) deleted.push_back(std::move(relative));
  }
  std::uint64_t oldSize = 0, oldHash = 0;
  const bool hadDatabase = StampOfFile(deviceRoot_, database, &oldSize, &oldHash);
  if (!journal_->NoteEnding(deleted, hadDatabase ? &oldSize : nullptr, hadDatabase ? &oldHash : nullptr))
    return false;
  // One flush for the whole batch: the copied songs, their folders' entries and the journal's
  // last lines reach the device before a database names them or a swap depends on them.
  std::set<std::string> folders;
  for (const std::string& path : copiedFiles_)
    folders.insert(deviceRoot_.Relative(path.substr(0, path.rfind('/'))));
  if (!deviceRoot_.SyncFileSystems({folders.begin(), folders.end()})) {
    Log("could not flush the files of the batch to " + root_ + ": " + std::strerror(errno));
    return false;
  }
  AutoBackup(write.backupName, write.origin);
  if (hadDatabase && !KeepPreviousDatabase(database)) return false;
  if (!WriteDatabase(write, database, hadDatabase, oldSize, oldHash)) {
    // A write stopped before its swap leaves the old database; one that left anything else
    // gets the old one back.
    std::uint64_t size = 0, hash = 0;
    if (hadDatabase && StampOfFile(deviceRoot_, database, &size, &hash) && size == oldSize && hash == oldHash)
      DropPreviousDatabase();
    else if (hadDatabase && PutPreviousDatabaseBack(database, oldSize, oldHash))
      Log("the database from before the failed write is back in place on " + root_);
    return false;
  }

  // The new database is on the device. It is read back and compared with what was meant; the
  // removed tracks' files go only when that database does not name them.
  ParsedDatabase readBack = ParseFileChecked(DatabasePath());
  ItdbPtr written(readBack.db);
  std::string mismatch = !written                   ? "it does not parse: " + readBack.error
                         : !readBack.damage.empty() ? readBack.damage
                                                    : CompareDatabases(write.tracks, written.get());
  if (!mismatch.empty()) {
    // The database from before goes back in its place, and the batch is settled against it
    // from the journal by the rollback that follows; the device takes no more changes from
    // this program.
    writeFault_ = mismatch;
    const bool putBack = hadDatabase && PutPreviousDatabaseBack(database, oldSize, oldHash);
    Log("the database written to " + root_ + " does not read back as meant (" + mismatch + "); " +
        (putBack ? "the one from before is back in place; " : "") + "the device is kept read-only");
    return false;
  }
  RememberSoundTrackDatabase(root_);  // the next load need not check it again
  const std::set<std::string> named = NamedFiles(written.get());
  // What cannot be removed now stays in the journal; the next load removes it. The database
  // from before stays until then, as the next load's proof that the new one is this batch's.
  bool settled = true;
  const std::string music = MusicFolder();
  for (const std::string& path : pendingDeletes_) {
    const std::string relative = deviceRoot_.Relative(path);
    if (named.count(LowerAscii(relative)) != 0 || !IsInMusicFolders(relative, music)) continue;
    if (!RemoveDeviceFile(relative)) {
      Log("could not remove " + path + ": " + std::strerror(errno));
      settled = false;
    }
  }
  // The photo batch ends while the kept database still proves the swap to a later load.
  EndPhotoBatch(deviceRoot_);
  if (settled && hadDatabase) settled = DropPreviousDatabase();
  const JournalEntries opened = BatchJournal::Read(deviceRoot_, journal_->file());
  if (opened.begun) RemoveTemporaryDatabases(opened.kept);
  if (settled && !journal_->End()) Log("could not remove the batch journal on " + root_);
  journal_.reset();
  pendingDeletes_.clear();
  copiedFiles_.clear();
  inBatch_ = false;
  return true;
}

void DeviceDatabase::SettleAfterDetach() {
  const std::string itunes = ITunesFolder();
  if (!itunes.empty() && lock_.Take(deviceRoot_, itunes + "/" + kLockName) == DeviceLock::State::kHeld &&
      LayoutStillSound()) {
    JournalEntries entries = BatchJournal::Read(deviceRoot_, journal_->file());
    const bool swapped = OurSwapHappened(entries);
    if (swapped) FinishSwap();
    ParsedDatabase onDevice = ParseDeviceDatabase();
    ItdbPtr db(onDevice.db);
    if (db && onDevice.damage.empty()) RecoverBatch(entries, db.get(), swapped);
  }
  lock_.Release();
}

bool DeviceDatabase::WriteDatabase(const DatabaseWrite& write, const std::string& database, bool hadDatabase,
                                   std::uint64_t oldSize, std::uint64_t oldHash) {
  if (write.tracks == nullptr) return false;
  GError* error = nullptr;
  // Photos first: their database refers to no file that a rollback would delete, while the
  // track database does.
  if (photosChanged_ && write.photos != nullptr) {
    std::string reason;
    if (!WritePhotoBatch(deviceRoot_, write.photos, &reason)) {
      Log("writing the photo database of " + root_ + ": " + reason);
      return false;
    }
    if (write.photosWritten) write.photosWritten();
    photosChanged_ = false;
  }
  if (itdb_write(write.tracks, &error)) return true;
  LogError("writing the database of " + root_, error);
  // libgpod renames the new database into place and then renames other files; a failure
  // after the swap still leaves the new database on the device, which then is what counts.
  std::uint64_t size = 0, hash = 0;
  if (!StampOfFile(deviceRoot_, database, &size, &hash))
    return false;  // undecided: the rollback reads the device
  const bool swapped = !hadDatabase || size != oldSize || hash != oldHash;
  if (!swapped) return false;
  if (!itdb_rename_files(root_.c_str(), &error)) LogError("finishing the write on " + root_, error);
  return true;
}

void DeviceDatabase::AutoBackup(const std::string& backupName, const BackupOrigin& origin) {
  // Read beneath the device's root, through the one open descriptor.
  platform::UniqueFd database = deviceRoot_.OpenFile(DatabaseFile(), O_RDONLY);
  if (!database) return;
  // A failed backup does not stop the commit; the database itself is still replaced safely.
  std::string folder;
  if (!backups_.Backup(database.get(), backupName, OriginText(origin), &folder))
    Log("could not back up the database of " + root_ + " into " + folder);
}

// ---- copies ----

std::string DeviceDatabase::TakeCopyName(Itdb_Track* track, const std::string& from) {
  // Names are reserved in groups, each in one flushed journal append before the first of its
  // files is made: one slow flush per group, not one per song. Each group is twice the names
  // reserved before it, so that a batch of n songs flushes its journal about log n times and
  // leaves at most twice as many names as it used.
  // The first group is written with the journal's opening.
  constexpr std::size_t kFirstGroup = 32, kLargestGroup = 4096;
  const bool open = journal_ && journal_->open();
  if (!open) {
    freeCopyNames_.clear();  // they were reserved in a journal that has ended
    reservedCopyNames_.clear();
  }
  // libgpod gives every name the source's extension: names are kept apart by it.
  const std::size_t slash = from.rfind('/'), dot = from.rfind('.');
  const std::string extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? from.substr(dot) : "";
  std::vector<std::string>& names = freeCopyNames_[extension];
  if (names.empty()) {
    const std::size_t group = std::clamp(2 * reservedCopyNames_.size(), kFirstGroup, kLargestGroup);
    std::vector<std::string> chosen;
    for (std::size_t tries = 0; chosen.size() < group && tries < 4 * group; ++tries) {
      GError* error = nullptr;
      GCharPtr name(itdb_cp_get_dest_filename(track, root_.c_str(), from.c_str(), &error));
      if (!name) {
        LogError("choosing a file name on " + root_ + " for " + from, error);
        break;
      }
      // Free beneath the root (libgpod looked through links), and not reserved twice.
      const std::string relative = deviceRoot_.Relative(name.get());
      struct stat info {};
      if (relative.empty() || !reservedCopyNames_.insert(relative).second) continue;
      if (!deviceRoot_.Stat(relative, &info) && errno == ENOENT) chosen.push_back(relative);
    }
    if (chosen.empty() || !(open ? journal_->NoteCopies(chosen) : EnsureJournal(chosen))) return {};
    names.assign(chosen.rbegin(), chosen.rend());
  }
  std::string relative = std::move(names.back());
  names.pop_back();
  return relative;
}

std::uint8_t DeviceDatabase::CopyTrackFile(Itdb_Track* track, const std::string& from) {
  GError* error = nullptr;
  // The journal names the file before it exists, so that no kill leaves it unnamed for good. A
  // name that another program's file took since it was reserved is marked in the journal as
  // not ours, so that no load removes that file, and the next one is tried.
  constexpr int kAttempts = 4;
  std::string relative;
  platform::UniqueFd fd;
  int openErrno = 0;
  for (int attempt = 0; attempt < kAttempts && !fd; ++attempt) {
    relative = TakeCopyName(track, from);
    if (relative.empty()) {
      Log("could not note the copy of " + from + " in the batch journal on " + root_);
      return kIPodFileError;
    }
    // Created beneath the device's root: a music folder that is a link leads nowhere.
    fd = deviceRoot_.OpenFile(relative, O_WRONLY | O_CREAT | O_EXCL);
    openErrno = errno;
    if (fd || openErrno != EEXIST) break;
    if (!journal_->NoteNotOurs(relative)) {
      Log("could not note in the batch journal on " + root_ + " that " + relative + " is not ours");
      return kIPodFileError;
    }
  }
  const std::string target = deviceRoot_.path() + relative;
  if (!fd) {
    Log("could not create " + target + ": " + std::strerror(openErrno));
    return openErrno == ENOSPC ? kIPodNoSpace : kIPodFileError;
  }
  copiedFiles_.push_back(target);
  // Flushed with the whole batch at its commit, before any database names it.
  bool ok = CopyInto(from, fd.get());
  const int copyErrno = errno;
  ok = fd.Close() && ok;
  if (ok && itdb_cp_finalize(track, root_.c_str(), target.c_str(), &error) == nullptr) {
    LogError("recording the copy " + target, error);
    ok = false;
  } else if (!ok) {
    Log("could not copy " + from + " to " + target + ": " + std::strerror(copyErrno));
  }
  if (ok) return kIPodOk;
  if (deviceRoot_.RemoveFile(relative)) copiedFiles_.pop_back();  // else the journal still lists it
  return copyErrno == ENOSPC ? kIPodNoSpace : kIPodFileError;
}

}  // namespace trackvault
