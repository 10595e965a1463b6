#include "outside/trackvault/vault_device.h"

#include <dirent.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>

#include "outside/trackvault/atomic_file.h"
#include "outside/trackvault/batch_journal.h"
#include "outside/trackvault/checksum_setup.h"
#include "outside/trackvault/database_check.h"
#include "outside/trackvault/device_backups.h"
#include "outside/trackvault/device_files.h"
#include "outside/trackvault/device_layout.h"
#include "outside/trackvault/device_lock.h"
#include "outside/trackvault/device_models.h"
#include "outside/trackvault/device_space.h"
#include "outside/trackvault/glib_ptr.h"
#include "outside/trackvault/gpod_check.h"
#include "outside/trackvault/media_kinds.h"
#include "outside/trackvault/media_tags.h"
#include "outside/trackvault/photo_batch.h"
#include "outside/trackvault/random_id.h"
#include "outside/trackvault/safe_file_name.h"
#include "outside/trackvault/text_out.h"
#include "outside/trackvault/track_export.h"
#include "outside/trackvault/vault_log.h"
#include "platform/replace_file.h"
#include "platform/text.h"

namespace trackvault {

namespace {

// Room left on the device beyond the file and two more copies of the database (a commit keeps
// the old database and writes the new one beside it), for the file system.
constexpr std::uint64_t kSpareBytes = 1024 * 1024;
// Longest playlist name kept, in bytes of UTF-8.
constexpr std::size_t kMaxPlaylistNameBytes = 255;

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

std::string SysInfo(const Itdb_Device* device, const char* field) {
  GCharPtr value(itdb_device_get_sysinfo(device, field));
  return value ? std::string(value.get()) : std::string();
}

// The first four bytes of a photo database.
constexpr char kPhotoDatabaseMagic[] = "mhfd";

std::uint32_t ToKb(std::uint64_t bytes) {
  std::uint64_t kb = bytes / 1024;
  return kb > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(kb);
}

std::string TrimBlanks(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

// Nothing may leave the library as an exception: a change that throws (out of memory) fails
// and asks for the batch to be rolled back.
template <class Change>
std::uint8_t Guarded(Change& change) {
  try {
    return change();
  } catch (...) {
    return kIPodRollback;
  }
}

}  // namespace

VaultDevice::VaultDevice(std::string root, std::string fsType)
    : root_(root.empty() || root.back() == '/' ? root : root + "/"),
      fsType_(std::move(fsType)),
      deviceRoot_(root_) {
  std::lock_guard lock(mutex_);
  Load();
}

VaultDevice::~VaultDevice() { listeners_.Close(); }

void VaultDevice::Detach() {
  std::lock_guard lock(mutex_);
  detached_ = true;
  listeners_.Close();
  // An open batch stays open: its next change answers kIPodRollback and its commit fails, so
  // that the worker stops and rolls back.
  pendingDeletes_.clear();
  // The device may come back under another load at once; an open batch's rollback takes the
  // lock again for what it settles.
  lock_.Release();
  Unbind();
}

// ---- loading and binding ----

void VaultDevice::ReadDeviceFacts(const Itdb_Device* device) {
  if (device == nullptr) return;
  const Itdb_IpodInfo* info = itdb_device_get_ipod_info(device);
  if (info != nullptr) {
    modelCode_ = ModelCodeOf(info->ipod_generation);
    iosDevice_ = IsIosGeneration(info->ipod_generation);
    capacityGb_ = info->capacity;
    const char* generation = itdb_info_get_ipod_generation_string(info->ipod_generation);
    const char* model = itdb_info_get_ipod_model_name_string(info->ipod_model);
    modelName_.clear();
    if (info->ipod_generation != ITDB_IPOD_GENERATION_UNKNOWN && generation != nullptr)
      modelName_ = std::string("iPod ") + generation;
    if (model != nullptr && info->ipod_model != ITDB_IPOD_MODEL_UNKNOWN &&
        info->ipod_model != ITDB_IPOD_MODEL_INVALID)
      modelName_ += (modelName_.empty() ? "" : " ") + std::string(model);
  }
  serial_ = SysInfo(device, "pszSerialNumber");
  if (serial_.empty()) serial_ = SysInfo(device, "SerialNumber");
  firewireGuid_ = SysInfo(device, "FirewireGuid");
  version_ = SysInfo(device, "visibleBuildID");
  if (version_.empty()) version_ = SysInfo(device, "BuildID");
  playsVideo_ = itdb_device_supports_video(device);
  // A file system mounted read-only (journaled HFS+ on Linux) can be read but not changed.
  struct statvfs space;
  readOnly_ = statvfs(root_.c_str(), &space) == 0 && (space.f_flag & ST_RDONLY) != 0;
  if (info != nullptr) {
    GCharPtr deviceFolder(itdb_get_device_dir(root_.c_str()));
    setupMissing_ = MissingChecksumSetup(info->ipod_generation, firewireGuid_,
                                         deviceFolder ? deviceFolder.get() : std::string());
    if (!setupMissing_.empty())
      Log(root_ +
          " needs a checksummed database and gives libgpod no key for it (no FirewireGuid in "
          "SysInfo, no SysInfoExtended); the device is kept read-only");
  }
}

bool VaultDevice::Load() {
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
  if (!db) {
    // Without a database the device still tells what it is, when its files may be read.
    if (layout_.tracksReadable) {
      Itdb_Device* device = itdb_device_new();
      itdb_device_set_mountpoint(device, root_.c_str());
      ReadDeviceFacts(device);
      itdb_device_free(device);
    }
    parsed_ = false;
    photosSupported_ = false;
    Unbind();
    return false;
  }
  // A database read only in part would lose what was not read at the next write.
  damage_ = parsed.damage;
  if (!damage_.empty())
    Log("the database of " + root_ + " was read only in part (" + damage_ +
        "); the device is kept read-only so that nothing of it is lost");
  else if (pending.present)  // what cannot be settled now waits for the next load
    RecoverBatch(pending, db.get(), swapped);
  dbId_ = db->id;
  ReadDeviceFacts(db->device);
  Bind(std::move(db));
  parsed_ = true;
  photosSupported_ = !iosDevice_ && layout_.photosReadable && itdb_device_supports_photo(index_.db()->device);
  PhotoDbPtr photos;
  GError* error = nullptr;
  // A device without a photo database gets one only when a photo is added.
  GCharPtr photoDatabase(photosSupported_ ? itdb_get_photodb_path(root_.c_str()) : nullptr);
  if (photoDatabase) {
    // A photo database that does not parse is left alone, never replaced by a new one. libgpod
    // answers an empty database for a damaged file, so its header is looked at first, and it
    // may crash on damaged records, so a child process parses them before this one does.
    std::string refusal;
    char head[4] = {};
    UniqueFd file = deviceRoot_.OpenFile(RelativeToRoot(photoDatabase.get()), O_RDONLY);
    if (file && read(file.get(), head, sizeof head) == sizeof head &&
        std::memcmp(head, kPhotoDatabaseMagic, sizeof head) == 0) {
      if (PhotoDatabasePassesCheck(root_, &refusal))
        photos.reset(itdb_photodb_parse(root_.c_str(), &error));
      else
        Log("photo database refused: " + refusal);
    }
    LogError(std::string(photoDatabase.get()), error);
    if (!photos) photosSupported_ = false;
  }
  index_.BindPhotos(std::move(photos));
  index_.RebuildLists(Categories());
  return true;
}

ParsedDatabase VaultDevice::ParseDeviceDatabase() const {
  // libgpod may abort or crash on a damaged database: a child process parses it first.
  std::string refusal;
  if (TrackDatabasePassesCheck(root_, &refusal)) return ParseChecked(root_, DatabasePath());
  ParsedDatabase refused;
  refused.error = refused.damage = refusal;
  return refused;
}

std::string VaultDevice::ITunesFolder() const {
  GCharPtr folder(itdb_get_itunes_dir(root_.c_str()));
  return folder ? RelativeToRoot(folder.get()) : std::string();
}

std::string VaultDevice::MusicFolder() const {
  GCharPtr folder(itdb_get_music_dir(root_.c_str()));
  return folder ? RelativeToRoot(folder.get()) : std::string();
}

std::string VaultDevice::JournalFile() const {
  const std::string folder = ITunesFolder();
  return folder.empty() ? std::string() : folder + "/" + kJournalName;
}

std::string VaultDevice::DatabaseFile() const { return RelativeToRoot(DatabasePath()); }

std::string VaultDevice::PreviousDatabaseFile() const {
  const std::string folder = ITunesFolder();
  return folder.empty() ? std::string() : folder + "/" + kPreviousDatabaseName;
}

bool VaultDevice::LayoutStillSound() {
  if (!refusal_.empty()) return false;
  const DeviceLayout now = CheckDeviceLayout(deviceRoot_);
  if (now.refusal.empty()) return true;
  layout_ = now;
  refusal_ = now.refusal;
  Log(root_ + ": " + refusal_);
  return false;
}

bool VaultDevice::KeepPreviousDatabase(const std::string& database) {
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

bool VaultDevice::PutPreviousDatabaseBack(const std::string& database, std::uint64_t oldSize,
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

bool VaultDevice::DropPreviousDatabase() {
  const std::string previous = PreviousDatabaseFile();
  if (previous.empty() || deviceRoot_.RemoveFile(previous) || errno == ENOENT) return true;
  Log("could not remove " + previous + " on " + root_ + ": " + std::strerror(errno));
  return false;
}

std::string VaultDevice::RelativeToRoot(const std::string& path) const { return deviceRoot_.Relative(path); }

bool VaultDevice::OurSwapHappened(const JournalEntries& entries) const {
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

void VaultDevice::FinishSwap() {
  // The renames that follow the swap, done again (they are idempotent): "Play Counts" has been
  // merged into the new database.
  GError* error = nullptr;
  if (!itdb_rename_files(root_.c_str(), &error)) LogError("finishing the last write on " + root_, error);
}

bool VaultDevice::RecoverBatch(const JournalEntries& entries, const Itdb_iTunesDB* onDevice, bool swapped) {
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

std::vector<std::string> VaultDevice::TemporaryDatabases() const {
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
    const std::string folder = path ? RelativeToRoot(path.get()) : std::string();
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

void VaultDevice::RemoveTemporaryDatabases(const std::vector<std::string>& kept, const timespec* since) {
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

void VaultDevice::Unbind() { index_.Unbind(); }

void VaultDevice::Bind(ItdbPtr db) {
  Itdb_Playlist* master = itdb_playlist_mpl(db.get());
  name_ = master != nullptr && master->name != nullptr ? master->name : std::string();
  index_.Bind(std::move(db));
}

CategoryRules VaultDevice::Categories() const { return {playsVideo_, photosSupported_, iosDevice_}; }

VaultTrack& VaultDevice::TrackObject(std::uint32_t key) {
  while (trackObjects_.size() < key)
    trackObjects_.emplace_back(*this, static_cast<std::uint32_t>(trackObjects_.size() + 1));
  return trackObjects_[key - 1];
}

void VaultDevice::MakeCategoryObjects(std::uint32_t kind) {
  if (categoryEntries_[kind]) return;
  categoryEntries_[kind] = std::make_unique<VaultListEntry>(*this, kind, true);
  categoryContainers_[kind] = std::make_unique<VaultContainer>(*this, kind, 0);
}

VaultDevice::PlaylistObjects& VaultDevice::ObjectsOfPlaylist(std::uint64_t id) {
  PlaylistObjects& objects = playlistObjects_[id];
  if (!objects.entry) {
    objects.entry = std::make_unique<VaultListEntry>(*this, id, false);
    objects.container = std::make_unique<VaultContainer>(*this, kIPodKindPlaylist, id);
  }
  return objects;
}

Itdb_Playlist* VaultDevice::PlaylistOf(IPodContainer* container, std::uint64_t* id) {
  if (container == nullptr) return nullptr;
  for (auto& [playlistId, objects] : playlistObjects_) {
    if (objects.container.get() == container) {
      if (id != nullptr) *id = playlistId;
      return index_.Playlist(playlistId);
    }
  }
  return nullptr;
}

bool VaultDevice::Writable() const {
  return parsed_ && !detached_ && index_.db() && !iosDevice_ && !readOnly_ && damage_.empty() &&
         writeFault_.empty() && setupMissing_.empty() && refusal_.empty() && lock_.held();
}

// ---- lists ----

std::uint32_t VaultDevice::GetCategoryCount() {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(index_.categories().size());
}

IPodListEntry* VaultDevice::GetCategory(std::uint32_t index) {
  std::lock_guard lock(mutex_);
  if (index >= index_.categories().size()) return nullptr;
  const std::uint32_t kind = index_.categories()[index];
  MakeCategoryObjects(kind);
  return categoryEntries_[kind].get();
}

std::uint32_t VaultDevice::GetPlaylistCount() {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(index_.playlists().size());
}

IPodListEntry* VaultDevice::GetPlaylist(std::uint32_t index) {
  std::lock_guard lock(mutex_);
  return index < index_.playlists().size() ? ObjectsOfPlaylist(index_.playlists()[index]).entry.get()
                                           : nullptr;
}

IPodContainer* VaultDevice::GetContainer(std::uint64_t listId, std::uint8_t isCategory) {
  std::lock_guard lock(mutex_);
  if (isCategory) {
    if (listId > 0xFFFFFFFFull) return nullptr;
    auto kind = static_cast<std::uint32_t>(listId);
    if (!index_.IsListed(kind)) return nullptr;
    MakeCategoryObjects(kind);
    return categoryContainers_[kind].get();
  }
  if (index_.Playlist(listId) == nullptr) return nullptr;
  return ObjectsOfPlaylist(listId).container.get();
}

void VaultDevice::ListName(std::uint64_t id, bool isCategory, char16_t* buffer, std::uint32_t capacity) {
  std::lock_guard lock(mutex_);
  if (isCategory) return CopyOut(CategoryText(static_cast<std::uint32_t>(id)), buffer, capacity);
  const Itdb_Playlist* playlist = index_.Playlist(id);
  CopyOut(playlist != nullptr ? playlist->name : nullptr, buffer, capacity);
}

std::uint32_t VaultDevice::ContainerKey(VaultContainer& container, std::uint32_t index) {
  std::lock_guard lock(mutex_);
  const TrackIndex::ListKeys& list = index_.Keys(container.kind(), container.playlistId());
  if (index >= list.keys.size()) return 0;
  index_.PrefetchAhead(list, index);
  return list.keys[index];
}

std::uint32_t VaultDevice::ContainerCount(VaultContainer& container) {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(index_.Keys(container.kind(), container.playlistId()).keys.size());
}

std::uint32_t VaultDevice::GetFileCount(std::uint32_t*) {
  std::lock_guard lock(mutex_);
  return index_.FileCount();
}

void VaultDevice::GetName(char16_t* buffer, std::uint32_t capacity) try {
  std::lock_guard lock(mutex_);
  if (!name_.empty()) return CopyOut(name_.c_str(), buffer, capacity);
  // A device without a name (or a database) shows its folder's name.
  std::string folder = root_.substr(0, root_.size() - 1);
  std::size_t slash = folder.rfind('/');
  CopyOut((slash == std::string::npos ? folder : folder.substr(slash + 1)).c_str(), buffer, capacity);
} catch (...) {
  CopyOut(static_cast<const char*>(nullptr), buffer, capacity);
}

// ---- tracks ----

IPodTrack* VaultDevice::ContainerTrack(VaultContainer& container, std::uint32_t key) {
  std::lock_guard lock(mutex_);
  const TrackIndex::TrackSlot* slot = index_.Slot(key);
  if (slot == nullptr) return nullptr;
  if (container.kind() == kIPodKindPlaylist) {
    const std::vector<bool>& members = index_.Keys(container.kind(), container.playlistId()).members;
    return key < members.size() && members[key] ? &TrackObject(key) : nullptr;
  }
  return slot->kind == container.kind() ? &TrackObject(key) : nullptr;
}

void VaultDevice::TrackText(std::uint32_t key, TrackField field, char16_t* buffer,
                            std::uint32_t capacity) try {
  std::lock_guard lock(mutex_);
  const TrackIndex::TrackSlot* slot = index_.Slot(key);
  if (slot != nullptr && slot->track != nullptr) {
    const Itdb_Track* track = slot->track;
    const char* text = field == TrackField::kTitle    ? track->title
                       : field == TrackField::kAlbum  ? track->album
                       : field == TrackField::kArtist ? track->artist
                                                      : track->genre;
    return CopyOut(text, buffer, capacity);
  }
  if (slot != nullptr && slot->photo != nullptr && field == TrackField::kTitle)
    return CopyOut(("Photo " + std::to_string(key)).c_str(), buffer, capacity);
  CopyOut(static_cast<const char*>(nullptr), buffer, capacity);
} catch (...) {
  CopyOut(static_cast<const char*>(nullptr), buffer, capacity);
}

std::uint32_t VaultDevice::TrackSize(std::uint32_t key) {
  std::lock_guard lock(mutex_);
  const TrackIndex::TrackSlot* slot = index_.Slot(key);
  if (slot == nullptr) return 0;
  if (slot->track != nullptr) return slot->track->size;
  if (slot->photo != nullptr) return slot->photo->artwork_size;
  return 0;
}

std::uint32_t VaultDevice::TrackDuration(std::uint32_t key) {
  std::lock_guard lock(mutex_);
  const TrackIndex::TrackSlot* slot = index_.Slot(key);
  return slot != nullptr && slot->track != nullptr && slot->track->tracklen > 0
             ? static_cast<std::uint32_t>(slot->track->tracklen)
             : 0;
}

std::string VaultDevice::OnDevicePath(Itdb_Track* track) const {
  GCharPtr path(itdb_filename_on_ipod(track));
  return path ? std::string(path.get()) : std::string();
}

bool VaultDevice::RemoveDeviceFile(const std::string& relative) const {
  // A link or anything else that is no regular file (EINVAL) is no song of ours: it stays, and
  // nothing is left to do about it.
  return deviceRoot_.RemoveFile(relative) || errno == ENOENT || errno == EINVAL;
}

// ---- batches ----

template <class Change>
std::uint8_t VaultDevice::InBatch(Change change) {
  if (inBatch_) return detached_ ? static_cast<std::uint8_t>(kIPodRollback) : Guarded(change);
  if (!Writable()) return kIPodRefused;
  inBatch_ = true;
  copiedFiles_.clear();
  pendingDeletes_.clear();
  const std::uint64_t before = index_.generation();
  std::uint8_t result = Guarded(change);
  if (result == kIPodOk) {
    if (Commit()) return kIPodOk;
    Rollback();
    return CommitFailure();
  }
  if (index_.generation() != before || !copiedFiles_.empty() || (journal_ && journal_->open()))
    Rollback();
  else
    inBatch_ = false;
  return result;
}

std::uint8_t VaultDevice::CommitFailure() const {
  // A commit writes the new database beside the old one and keeps a copy of the old: a device
  // without room for that was full, whichever write it was that failed.
  std::uint64_t databaseBytes = 0;
  IsRegularFile(DatabasePath(), &databaseBytes);
  const std::optional<std::uint64_t> freeBytes = FreeBytesOf(root_);
  return freeBytes && *freeBytes < 2 * databaseBytes + kSpareBytes ? kIPodNoSpace : kIPodFileError;
}

std::uint8_t VaultDevice::BeginUpdate() {
  std::lock_guard lock(mutex_);
  if (inBatch_ || !Writable()) return false;
  inBatch_ = true;
  photosChanged_ = false;
  copiedFiles_.clear();
  pendingDeletes_.clear();
  return true;
}

std::uint8_t VaultDevice::CommitUpdate() try {
  std::lock_guard lock(mutex_);
  if (!inBatch_ || detached_) return false;
  return Commit();
} catch (...) {
  return false;
}

void VaultDevice::RollbackUpdate() try {
  {
    std::lock_guard lock(mutex_);
    if (!inBatch_) return;
    Rollback();
  }
  listeners_.Raise(kIPodEventChanged);
} catch (...) {
}

bool VaultDevice::EnsureJournal(const std::vector<std::string>& copies) {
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

bool VaultDevice::Commit() {
  // Everything the batch copies is in the journal already; what it deletes and the database
  // it replaces go there before the new database is written.
  // libgpod writes into the device's folders by their paths: they are looked at once more.
  if (!LayoutStillSound()) return false;
  const std::string database = DatabaseFile();
  if (database.empty() || !EnsureJournal()) return false;
  std::vector<std::string> deleted;
  for (const std::string& path : pendingDeletes_) {
    std::string relative = RelativeToRoot(path);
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
    folders.insert(RelativeToRoot(path.substr(0, path.rfind('/'))));
  if (!deviceRoot_.SyncFileSystems({folders.begin(), folders.end()})) {
    Log("could not flush the files of the batch to " + root_ + ": " + std::strerror(errno));
    return false;
  }
  AutoBackup();
  if (hadDatabase && !KeepPreviousDatabase(database)) return false;
  if (!WriteDatabase(database, hadDatabase, oldSize, oldHash)) {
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
                                                    : CompareDatabases(index_.db(), written.get());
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
    const std::string relative = RelativeToRoot(path);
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

void VaultDevice::Rollback() {
  if (journal_ && journal_->open()) {
    // The journal on the device says what to undo; reading the device settles it the way the
    // next load after a kill would, deciding from the database there.
    if (detached_) {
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
    } else {
      Load();
    }
    journal_.reset();
  } else if (!detached_) {
    Load();
  }
  copiedFiles_.clear();
  pendingDeletes_.clear();
  inBatch_ = false;
  photosChanged_ = false;
}

bool VaultDevice::WriteDatabase(const std::string& database, bool hadDatabase, std::uint64_t oldSize,
                                std::uint64_t oldHash) {
  if (!index_.db()) return false;
  GError* error = nullptr;
  // Photos first: their database refers to no file that a rollback would delete, while the
  // track database does.
  if (photosChanged_ && index_.photos()) {
    std::string reason;
    if (!WritePhotoBatch(deviceRoot_, index_.photos(), &reason)) {
      Log("writing the photo database of " + root_ + ": " + reason);
      return false;
    }
    index_.RememberPhotoIds();
    photosChanged_ = false;
  }
  if (itdb_write(index_.db(), &error)) return true;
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

std::string VaultDevice::DatabasePath() const {
  GCharPtr path(itdb_get_itunesdb_path(root_.c_str()));
  return path ? std::string(path.get()) : std::string();
}

std::string VaultDevice::BackupName() const {
  // Unique to the device: its serial (the name backups always had), else its FireWire id,
  // else its database's id; two devices of the same name never share a backup.
  std::string name = SafeFileName(serial_);
  if (name.empty() && !firewireGuid_.empty()) name = "guid-" + SafeFileName(firewireGuid_);
  if (name.empty() && dbId_ != 0) {
    char id[32];
    std::snprintf(id, sizeof id, "db-%016llx", static_cast<unsigned long long>(dbId_));
    name = id;
  }
  if (name.empty()) name = SafeFileName(name_);
  return name.empty() ? std::string("device") : name;
}

void VaultDevice::AutoBackup() {
  // Read beneath the device's root, through the one open descriptor.
  UniqueFd database = deviceRoot_.OpenFile(DatabaseFile(), O_RDONLY);
  if (!database) return;
  // A failed backup does not stop the commit; the database itself is still replaced safely.
  std::string folder;
  if (!backups_.Backup(database.get(), BackupName(), OriginText(Origin()), &folder))
    Log("could not back up the database of " + root_ + " into " + folder);
}

// ---- changes ----

std::uint8_t VaultDevice::CreatePlaylist(const char16_t* name, IPodListEntry** entry, std::uint32_t) try {
  if (entry != nullptr) *entry = nullptr;
  std::string text = TrimBlanks(platform::Utf16ToUtf8(name));
  if (text.empty() || text.size() > kMaxPlaylistNameBytes) return kIPodBadArgument;
  std::lock_guard lock(mutex_);
  IPodListEntry* created = nullptr;
  std::uint8_t result = InBatch([&] { return CreatePlaylistLocked(text, &created); });
  if (result == kIPodOk && entry != nullptr) *entry = created;
  return result;
} catch (...) {
  return kIPodRollback;
}

std::uint8_t VaultDevice::CreatePlaylistLocked(const std::string& name, IPodListEntry** entry) {
  const std::optional<std::uint64_t> id = index_.CreatePlaylist(name);
  if (!id) return kIPodFileError;
  index_.RebuildLists(Categories());
  *entry = ObjectsOfPlaylist(*id).entry.get();
  return kIPodOk;
}

std::uint8_t VaultDevice::RenamePlaylist(IPodContainer* container, const char16_t* name, std::uint32_t) try {
  std::string text = TrimBlanks(platform::Utf16ToUtf8(name));
  if (text.empty() || text.size() > kMaxPlaylistNameBytes) return kIPodBadArgument;
  std::lock_guard lock(mutex_);
  return InBatch([&]() -> std::uint8_t {
    std::uint64_t id = 0;
    if (PlaylistOf(container, &id) == nullptr) return kIPodBadArgument;
    return index_.RenamePlaylist(id, text);
  });
} catch (...) {
  return kIPodRollback;
}

std::uint8_t VaultDevice::DeletePlaylist(IPodContainer* container, std::uint32_t) try {
  std::lock_guard lock(mutex_);
  return InBatch([&]() -> std::uint8_t {
    std::uint64_t id = 0;
    if (PlaylistOf(container, &id) == nullptr) return kIPodBadArgument;
    const std::uint8_t result = index_.DeletePlaylist(id);
    if (result == kIPodOk) index_.RebuildLists(Categories());
    return result;
  });
} catch (...) {
  return kIPodRollback;
}

std::uint8_t VaultDevice::AddTrackToPlaylist(std::uint32_t key, IPodContainer* container, std::uint32_t) try {
  std::lock_guard lock(mutex_);
  return InBatch([&]() -> std::uint8_t {
    std::uint64_t id = 0;
    if (PlaylistOf(container, &id) == nullptr) return kIPodBadArgument;
    return index_.AddToPlaylist(id, key);
  });
} catch (...) {
  return kIPodRollback;
}

std::uint8_t VaultDevice::RemoveTrack(VaultContainer& container, std::uint32_t key) try {
  std::lock_guard lock(mutex_);
  return InBatch([&]() -> std::uint8_t {
    const TrackIndex::TrackSlot* slot = index_.Slot(key);
    if (slot == nullptr || (slot->track == nullptr && slot->photo == nullptr)) return kIPodBadArgument;
    if (container.kind() == kIPodKindPlaylist) {
      std::uint64_t id = 0;
      if (PlaylistOf(&container, &id) == nullptr) return kIPodBadArgument;
      return index_.RemoveFromPlaylist(id, key);
    }
    if (slot->photo != nullptr) {
      if (container.kind() != kIPodKindPhoto || !index_.photos()) return kIPodBadArgument;
      index_.RemovePhoto(key);
      photosChanged_ = true;
    } else {
      if (slot->kind != container.kind()) return kIPodBadArgument;
      std::string path = OnDevicePath(slot->track);
      if (!path.empty()) pendingDeletes_.push_back(path);  // the file goes only once the batch is written
      index_.RemoveTrack(key);
    }
    index_.RebuildLists(Categories());
    return kIPodOk;
  });
} catch (...) {
  return kIPodRollback;
}

bool VaultDevice::FileFits(std::uint32_t listKind, const std::string& path) const {
  std::string ext = SafeExtension(path);
  if (ext.empty()) return false;
  if (listKind == kIPodKindPlaylist)
    return HasExtension(FilesOf(kIPodKindMusic), ext) ||
           (playsVideo_ && HasExtension(FilesOf(kIPodKindVideo), ext));
  if (listKind == kIPodKindVideo && !playsVideo_) return false;
  if (listKind == kIPodKindPhoto && !photosSupported_) return false;
  return HasExtension(FilesOf(listKind), ext);
}

std::uint32_t VaultDevice::KindOfFile(const std::string& path, std::uint32_t listKind,
                                      const MediaTags* tags) const {
  if (listKind != kIPodKindPlaylist) return listKind;
  bool video =
      HasExtension(FilesOf(kIPodKindVideo), SafeExtension(path)) && (tags == nullptr || tags->hasVideo);
  return video ? kIPodKindVideo : kIPodKindMusic;
}

std::uint8_t VaultDevice::IsSupportedFile(VaultContainer& container, const char16_t* path) try {
  std::string file = platform::Utf16ToUtf8(path);
  std::lock_guard lock(mutex_);
  return Writable() && IsRegularFile(file) && FileFits(container.kind(), file);
} catch (...) {
  return false;
}

void VaultDevice::FileFilter(VaultContainer& container, char16_t* buffer, std::uint32_t capacity) try {
  std::lock_guard lock(mutex_);
  std::vector<const KindFiles*> kinds;
  if (container.kind() == kIPodKindPlaylist) {
    kinds.push_back(FilesOf(kIPodKindMusic));
    if (playsVideo_) kinds.push_back(FilesOf(kIPodKindVideo));
  } else if (const KindFiles* files = FilesOf(container.kind())) {
    kinds.push_back(files);
  }
  std::string patterns;
  std::string description;
  for (const KindFiles* files : kinds) {
    for (const std::string& ext : files->extensions) patterns += (patterns.empty() ? "*." : ";*.") + ext;
    description += (description.empty() ? "" : " and ") + std::string(files->description);
  }
  if (patterns.empty()) return CopyOut(static_cast<const char*>(nullptr), buffer, capacity);
  CopyOut((description + " (" + patterns + ")|" + patterns).c_str(), buffer, capacity);
} catch (...) {
  CopyOut(static_cast<const char*>(nullptr), buffer, capacity);
}

std::uint8_t VaultDevice::AddFile(VaultContainer& container, const char16_t* path) try {
  std::string file = platform::Utf16ToUtf8(path);
  std::uint64_t size = 0;
  if (file.empty()) return kIPodBadArgument;
  if (!IsRegularFile(file, &size)) return kIPodNotFound;
  if (size == 0 || size > 0xFFFFFFFFull) return kIPodRefused;
  // Tags are read before taking the lock: a slow file must not stall the other thread.
  MediaTags tags;
  const std::uint32_t listKind = container.kind();
  if (listKind != kIPodKindPhoto && listKind != kIPodKindEPub && listKind != kIPodKindPdf)
    tags = ReadMediaTags(file);
  std::lock_guard lock(mutex_);
  return InBatch([&] { return AddFileLocked(container, file, KindOfFile(file, listKind, &tags), tags); });
} catch (...) {
  return kIPodRollback;
}

std::uint8_t VaultDevice::AddFileLocked(VaultContainer& container, const std::string& path,
                                        std::uint32_t kind, const MediaTags& tags) {
  if (!Writable()) return kIPodRefused;
  if (!FileFits(container.kind(), path)) return kIPodRefused;
  Itdb_Playlist* playlist = nullptr;
  if (container.kind() == kIPodKindPlaylist && (playlist = PlaylistOf(&container)) == nullptr)
    return kIPodBadArgument;
  std::uint64_t size = 0;
  if (!IsRegularFile(path, &size)) return kIPodNotFound;
  // A commit keeps the old database (a copy where the file system has no links) and writes the
  // new one beside it: the add must leave room for both.
  struct stat database {};
  const std::uint64_t databaseBytes =
      deviceRoot_.Stat(DatabaseFile(), &database) && S_ISREG(database.st_mode) ? database.st_size : 0;
  std::optional<std::uint64_t> freeBytes = FreeBytesOf(root_);
  if (freeBytes && *freeBytes < size + 2 * databaseBytes + kSpareBytes) return kIPodNoSpace;

  GError* error = nullptr;
  if (kind == kIPodKindPhoto) {
    if (!index_.photos()) index_.SetPhotos(PhotoDbPtr(itdb_photodb_create(root_.c_str())));
    if (!index_.photos()) return kIPodFileError;
    Itdb_Artwork* artwork = itdb_photodb_add_photo(index_.photos(), path.c_str(), -1, 0, &error);
    LogError("adding the photo " + path + " to " + root_, error);
    if (artwork == nullptr) return kIPodFileError;
    photosChanged_ = true;
    index_.AddPhoto(artwork);
    return kIPodOk;
  }

  const std::string ext = SafeExtension(path);
  Itdb_Track* track = itdb_track_new();
  track->title = g_strdup((tags.title.empty() ? Stem(path) : tags.title).c_str());
  if (!tags.artist.empty()) track->artist = g_strdup(tags.artist.c_str());
  if (!tags.album.empty()) track->album = g_strdup(tags.album.c_str());
  if (!tags.genre.empty()) track->genre = g_strdup(tags.genre.c_str());
  if (!tags.composer.empty()) track->composer = g_strdup(tags.composer.c_str());
  track->filetype = g_strdup(FileTypeName(ext));
  track->mediatype = MediaTypeOf(kind);
  track->movie_flag = kind == kIPodKindVideo;
  track->size = static_cast<guint32>(size);
  track->tracklen = static_cast<gint32>(tags.durationMs);
  track->bitrate = static_cast<gint32>(tags.bitrateKbps);
  track->samplerate = static_cast<guint16>(tags.sampleRate > 0xFFFF ? 0 : tags.sampleRate);
  track->track_nr = tags.trackNumber;
  track->year = tags.year;
  track->time_added = track->time_modified = std::time(nullptr);
  while (track->dbid == 0) track->dbid = RandomId();
  index_.InsertTrack(track);
  if (std::uint8_t copied = CopyTrackFile(track, path); copied != kIPodOk) {
    index_.WithdrawTrack(track);
    return copied;
  }
  index_.KeyTrack(track, kind, playlist);
  // An add changes the lists only with the first track of a kind not listed yet: a batch of
  // thousands does not walk every track and playlist after each.
  if (!index_.IsListed(kind)) index_.RebuildLists(Categories());
  return kIPodOk;
}

std::string VaultDevice::TakeCopyName(Itdb_Track* track, const std::string& from) {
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
      const std::string relative = RelativeToRoot(name.get());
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

std::uint8_t VaultDevice::CopyTrackFile(Itdb_Track* track, const std::string& from) {
  GError* error = nullptr;
  // The journal names the file before it exists, so that no kill leaves it unnamed for good. A
  // name that another program's file took since it was reserved is marked in the journal as
  // not ours, so that no load removes that file, and the next one is tried.
  constexpr int kAttempts = 4;
  std::string relative;
  UniqueFd fd;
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

// ---- exports ----

std::uint8_t VaultDevice::ExportTrack(const char16_t* folder, std::uint32_t key,
                                      bool intoLibraryFolders) try {
  std::string target = platform::Utf16ToUtf8(folder);
  if (target.empty() || !IsFolder(target)) return kIPodNotFound;
  std::string source, title, artist, album;
  UniqueFd sourceFd;
  std::vector<std::uint8_t> picture;
  int pictureWidth = 0, pictureHeight = 0, pictureStride = 0, pictureChannels = 0;
  {
    std::lock_guard lock(mutex_);
    const TrackIndex::TrackSlot* slot = index_.Slot(key);
    if (slot == nullptr || detached_) return kIPodBadArgument;
    if (slot->track != nullptr) {
      source = OnDevicePath(slot->track);
      if (source.empty()) return kIPodNotFound;
      // Read beneath the device's root: a database or a folder naming a file elsewhere is refused.
      const std::string relative = RelativeToRoot(source);
      if (relative.empty()) return kIPodRefused;
      sourceFd = deviceRoot_.OpenFile(relative, O_RDONLY);
      if (!sourceFd) return errno == ENOENT ? kIPodNotFound : kIPodRefused;
      title = slot->track->title != nullptr ? slot->track->title : "";
      artist = slot->track->artist != nullptr ? slot->track->artist : "";
      album = slot->track->album != nullptr ? slot->track->album : "";
    } else if (slot->photo != nullptr && index_.photos()) {
      // A photo leaves the device as its largest picture.
      std::unique_ptr<GdkPixbuf, ObjectUnref> pixbuf(
          static_cast<GdkPixbuf*>(itdb_artwork_get_pixbuf(index_.photos()->device, slot->photo, -1, -1)));
      if (!pixbuf) return kIPodNotFound;
      pictureWidth = gdk_pixbuf_get_width(pixbuf.get());
      pictureHeight = gdk_pixbuf_get_height(pixbuf.get());
      pictureStride = gdk_pixbuf_get_rowstride(pixbuf.get());
      pictureChannels = gdk_pixbuf_get_n_channels(pixbuf.get());
      const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
      picture.assign(pixels, pixels + static_cast<std::size_t>(pictureStride) * (pictureHeight - 1) +
                                 static_cast<std::size_t>(pictureWidth) * pictureChannels);
      title = "Photo " + std::to_string(key);
    } else {
      return kIPodBadArgument;
    }
  }
  std::string into = intoLibraryFolders ? LibraryFolder(target, artist, album) : target;
  if (into.empty()) return kIPodFileError;
  std::string base = SafeFileName(title);
  if (base.empty()) base = "Track " + std::to_string(key);
  if (!picture.empty())
    return ExportPicture(into, base, picture.data(), pictureWidth, pictureHeight, pictureStride,
                         pictureChannels);
  return ExportCopy(sourceFd.get(), source, into, base);
} catch (...) {
  return kIPodFileError;
}

std::uint8_t VaultDevice::BeginITunesExport() {
  std::lock_guard lock(mutex_);
  return parsed_ && !detached_;
}

std::uint8_t VaultDevice::ExportForITunes(const char16_t* folder, std::uint32_t key) {
  return ExportTrack(folder, key, true);
}

std::uint8_t VaultDevice::ExportThumbnail(const char16_t* path, const char* format, std::int32_t width,
                                          std::int32_t height, std::uint32_t key) try {
  if (format == nullptr || strcasecmp(format, "bmp") != 0 || width <= 0 || height <= 0)
    return kIPodBadArgument;
  std::string file = platform::Utf16ToUtf8(path);
  if (file.empty()) return kIPodBadArgument;
  std::lock_guard lock(mutex_);
  const TrackIndex::TrackSlot* slot = index_.Slot(key);
  if (slot == nullptr || detached_) return kIPodBadArgument;
  std::unique_ptr<GdkPixbuf, ObjectUnref> pixbuf;
  if (slot->photo != nullptr && index_.photos())
    pixbuf.reset(
        static_cast<GdkPixbuf*>(itdb_artwork_get_pixbuf(index_.photos()->device, slot->photo, -1, -1)));
  else if (slot->track != nullptr && itdb_track_has_thumbnails(slot->track))
    pixbuf.reset(static_cast<GdkPixbuf*>(itdb_track_get_thumbnail(slot->track, -1, -1)));
  if (!pixbuf) return kIPodNotFound;
  return ExportFitted(pixbuf.get(), width, height, file);
} catch (...) {
  return kIPodFileError;
}

// ---- database files ----

// BackupDatabase, RestoreDatabase and CheckBackupOrigin: vault_device_backup.cpp.

void VaultDevice::SetWorkFolder(const char16_t* path) try {
  std::lock_guard lock(mutex_);
  backups_.SetWorkFolder(platform::Utf16ToUtf8(path), BackupName());
} catch (...) {
}

std::uint8_t VaultDevice::GetAutoBackup() {
  std::lock_guard lock(mutex_);
  return backups_.autoBackup();
}

void VaultDevice::SetAutoBackup(std::uint8_t on) try {
  std::lock_guard lock(mutex_);
  backups_.SetAutoBackup(on != 0, BackupName());
} catch (...) {
}

// ---- sizes and facts ----

std::uint64_t VaultDevice::SizeOfKinds(std::initializer_list<std::uint32_t> kinds) {
  std::lock_guard lock(mutex_);
  return index_.BytesOfKinds(kinds);
}

std::uint32_t VaultDevice::GetAudioSize() { return ToKb(SizeOfKinds({kIPodKindMusic, kIPodKindRingtone})); }
std::uint32_t VaultDevice::GetVideoSize() { return ToKb(SizeOfKinds({kIPodKindVideo})); }

std::uint32_t VaultDevice::GetPhotoSize() try {
  std::lock_guard lock(mutex_);
  if (detached_ || !photosSupported_) return 0;
  GCharPtr folder(itdb_get_photos_dir(root_.c_str()));
  return folder ? ToKb(FolderBytes(folder.get(), 0)) : 0;
} catch (...) {
  return 0;
}

SpaceKb VaultDevice::Space() {
  std::lock_guard lock(mutex_);
  SpaceKb space;
  struct statvfs info;
  if (detached_ || statvfs(root_.c_str(), &info) != 0) return space;
  const std::uint64_t unit = info.f_frsize;
  space.totalKb = ToKb(static_cast<std::uint64_t>(info.f_blocks) * unit);
  space.freeKb = ToKb(static_cast<std::uint64_t>(info.f_bavail) * unit);
  space.usedKb = ToKb(static_cast<std::uint64_t>(info.f_blocks - info.f_bfree) * unit);
  return space;
}

std::int8_t VaultDevice::ModelCode() {
  std::lock_guard lock(mutex_);
  return modelCode_;
}

double VaultDevice::CapacityGb() {
  std::lock_guard lock(mutex_);
  return capacityGb_;
}

std::uint8_t VaultDevice::PlaysVideo() {
  std::lock_guard lock(mutex_);
  return playsVideo_;
}

std::uint8_t VaultDevice::Supported() {
  std::lock_guard lock(mutex_);
  return Writable();
}

// The cause the user can act on first: a device that must not be touched says why before its
// database, which then never parsed, is named.
std::string VaultDevice::ReadOnlyReasonLocked() const {
  if (detached_ || iosDevice_) return {};
  if (!refusal_.empty()) return refusal_;
  // A database that did not parse, parsed only in part, or was refused by the checker (which
  // also stops a parse that takes too long).
  if (!parsed_ || !damage_.empty())
    return "The database cannot be read, so nothing will be written to it. Restore it from a backup.";
  return setupMissing_;
}

void VaultDevice::ReadOnlyReason(char16_t* buffer, std::uint32_t capacity) try {
  std::lock_guard lock(mutex_);
  CopyOut(ReadOnlyReasonLocked().c_str(), buffer, capacity);
} catch (...) {
  CopyOut(static_cast<const char*>(nullptr), buffer, capacity);
}

void VaultDevice::InfoText(InfoField field, char16_t* buffer, std::uint32_t capacity) try {
  std::lock_guard lock(mutex_);
  switch (field) {
    case InfoField::kModelName:
      return CopyOut(modelName_.c_str(), buffer, capacity);
    case InfoField::kSerial:
      return CopyOut(serial_.c_str(), buffer, capacity);
    case InfoField::kVersion:
      return CopyOut(version_.c_str(), buffer, capacity);
    case InfoField::kFormat: {
      const std::string& type = fsType_;
      const char* name = type == "vfat" || type == "msdos" ? "FAT32"
                         : type == "hfsplus"               ? "HFS+"
                         : type == "hfs"                   ? "HFS"
                         : type == "exfat"                 ? "exFAT"
                                                           : type.c_str();
      return CopyOut(name, buffer, capacity);
    }
  }
} catch (...) {
  CopyOut(static_cast<const char*>(nullptr), buffer, capacity);
}

}  // namespace trackvault
