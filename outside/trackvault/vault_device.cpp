/*
 * Reads an iPod's databases through libgpod, answers questions about lists, tracks and sizes from
 * index_, and applies changes in batches that are either committed or rolled back. Load gathers
 * the device's facts, binds the databases to index_ and rebuilds the lists; Rollback uses it again
 * to return to what the device holds. A change runs through InBatch, which commits it at once
 * unless the caller has opened a batch with BeginUpdate. The state is guarded by mutex_, which the
 * public methods take and the private helpers expect to be held. Objects handed to the host hold
 * keys and ids, not libgpod pointers, so they outlive a reload.
 */
#include "outside/trackvault/vault_device.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>

#include "outside/trackvault/checksum_setup.h"
#include "outside/trackvault/device_files.h"
#include "outside/trackvault/device_models.h"
#include "outside/trackvault/device_space.h"
#include "outside/trackvault/glib_ptr.h"
#include "outside/trackvault/media_kinds.h"
#include "outside/trackvault/media_tags.h"
#include "outside/trackvault/random_id.h"
#include "outside/trackvault/safe_file_name.h"
#include "outside/trackvault/text_out.h"
#include "outside/trackvault/track_export.h"
#include "outside/trackvault/vault_log.h"
#include "platform/text.h"

namespace trackvault {

namespace {

// Longest playlist name kept, in bytes of UTF-8.
constexpr std::size_t kMaxPlaylistNameBytes = 255;

std::string SysInfo(const Itdb_Device* device, const char* field) {
  // libgpod returns an allocated copy, which GCharPtr frees; a field the device does not have
  // becomes an empty string.
  GCharPtr value(itdb_device_get_sysinfo(device, field));
  return value ? std::string(value.get()) : std::string();
}

std::uint32_t ToKb(std::uint64_t bytes) {
  std::uint64_t kb = bytes / 1024;
  // Rounds down and caps instead of wrapping: 1535 bytes give 1, and 5 TiB, which is 5368709120
  // KB, gives 4294967295.
  return kb > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(kb);
}

// Cuts blanks at both ends and keeps those inside: two spaces, "My mix", a space and a newline
// have begin 2 and end 7, so 6 characters stay. Text of blanks alone becomes empty, which the
// playlist calls refuse.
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

// root_ ends in a slash unless it is empty, which GetName relies on when it cuts the last
// character. deviceRoot_ and database_ are built from root_, so the class must declare root_
// before them: members are initialised in declaration order.
VaultDevice::VaultDevice(std::string root, std::string fsType)
    : root_(root.empty() || root.back() == '/' ? root : root + "/"),
      fsType_(std::move(fsType)),
      deviceRoot_(root_),
      database_(root_, deviceRoot_) {
  std::lock_guard lock(mutex_);
  Load();
}

VaultDevice::~VaultDevice() { listeners_.Close(); }

// Called when the device is gone. The object itself stays usable: later calls find detached_ set
// or an unbound index and answer with nothing or a refusal. A batch still open is left for
// RollbackUpdate to end.
void VaultDevice::Detach() {
  std::lock_guard lock(mutex_);
  detached_ = true;
  listeners_.Close();
  database_.Detach();
  Unbind();
}

// ---- loading and binding ----

void VaultDevice::ReadDeviceFacts(const Itdb_Device* device) {
  // Without a device the facts of the last load stay as they are.
  if (device == nullptr) return;
  const Itdb_IpodInfo* info = itdb_device_get_ipod_info(device);
  if (info != nullptr) {
    modelCode_ = ModelCodeOf(info->ipod_generation);
    iosDevice_ = IsIosGeneration(info->ipod_generation);
    capacityGb_ = info->capacity;
    const char* generation = itdb_info_get_ipod_generation_string(info->ipod_generation);
    const char* model = itdb_info_get_ipod_model_name_string(info->ipod_model);
    // Cleared first, because this runs on each load and the parts below are appended.
    modelName_.clear();
    if (info->ipod_generation != ITDB_IPOD_GENERATION_UNKNOWN && generation != nullptr)
      modelName_ = std::string("iPod ") + generation;
    if (model != nullptr && info->ipod_model != ITDB_IPOD_MODEL_UNKNOWN &&
        info->ipod_model != ITDB_IPOD_MODEL_INVALID)
      modelName_ += (modelName_.empty() ? "" : " ") + std::string(model);
  }
  // Two field names are tried for the serial, and below for the version; the second counts only
  // when the first is absent or empty.
  serial_ = SysInfo(device, "pszSerialNumber");
  if (serial_.empty()) serial_ = SysInfo(device, "SerialNumber");
  firewireGuid_ = SysInfo(device, "FirewireGuid");
  version_ = SysInfo(device, "visibleBuildID");
  if (version_.empty()) version_ = SysInfo(device, "BuildID");
  playsVideo_ = itdb_device_supports_video(device);
  // A file system mounted read-only (journaled HFS+ on Linux) can be read but not changed.
  struct statvfs space;
  // When statvfs itself fails, the device is not taken as read-only.
  readOnly_ = statvfs(root_.c_str(), &space) == 0 && (space.f_flag & ST_RDONLY) != 0;
  if (info != nullptr) {
    GCharPtr deviceFolder(itdb_get_device_dir(root_.c_str()));
    // An empty result means nothing is missing. Any text makes Writable false and is later shown
    // by ReadOnlyReason.
    setupMissing_ = MissingChecksumSetup(info->ipod_generation, firewireGuid_,
                                         deviceFolder ? deviceFolder.get() : std::string());
    if (!setupMissing_.empty())
      Log(root_ +
          " needs a checksummed database and gives libgpod no key for it (no FirewireGuid in "
          "SysInfo, no SysInfoExtended); the device is kept read-only");
  }
}

// Returns false when no database could be read; the index is then unbound and the device is listed
// without tracks. The lock must be held. Whatever was bound before is replaced, so pointers into
// the old database must not be kept across this call.
bool VaultDevice::Load() {
  ItdbPtr db = database_.Load();
  if (!db) {
    // Without a database the device still tells what it is, when its files may be read.
    if (database_.layout().tracksReadable) {
      // A bare libgpod device is made just to look up the facts and is freed at once.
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
  dbId_ = db->id;
  // Facts come before the lists, since Categories depends on them, and before Bind, which takes db
  // away.
  ReadDeviceFacts(db->device);
  Bind(std::move(db));
  parsed_ = true;
  // From here on the database is reached through index_, because db has been moved from.
  photosSupported_ =
      !iosDevice_ && database_.layout().photosReadable && itdb_device_supports_photo(index_.db()->device);
  PhotoDbPtr photos;
  bool unreadable = false;
  if (photosSupported_) photos = database_.ParsePhotos(&unreadable);
  // A photo database that exists but cannot be read turns photos off, so FileFits refuses new ones
  // instead of starting over on top of it.
  if (unreadable) photosSupported_ = false;
  index_.BindPhotos(std::move(photos));
  // Needs the tracks, the photos and the final photosSupported_, so it comes last.
  index_.RebuildLists(Categories());
  return true;
}

void VaultDevice::Unbind() { index_.Unbind(); }

void VaultDevice::Bind(ItdbPtr db) {
  Itdb_Playlist* master = itdb_playlist_mpl(db.get());
  // The device's name is that of the master playlist. It is copied before db is moved; with no
  // master playlist it is empty and GetName falls back to the folder.
  name_ = master != nullptr && master->name != nullptr ? master->name : std::string();
  index_.Bind(std::move(db));
}

CategoryRules VaultDevice::Categories() const { return {playsVideo_, photosSupported_, iosDevice_}; }

// Objects are made on demand up to the key asked for: with 3 made, key 5 adds those for 4 and 5
// and returns the one at position 4. Keys start at 1. Nothing here removes an object, so the host
// gets the same one again for the same key.
VaultTrack& VaultDevice::TrackObject(std::uint32_t key) {
  while (trackObjects_.size() < key)
    trackObjects_.emplace_back(*this, static_cast<std::uint32_t>(trackObjects_.size() + 1));
  return trackObjects_[key - 1];
}

// Entry and container are made together on first use, so testing the entry is enough. The kind is
// used as an array index, so callers pass one that index_ lists.
void VaultDevice::MakeCategoryObjects(std::uint32_t kind) {
  if (categoryEntries_[kind]) return;
  categoryEntries_[kind] = std::make_unique<VaultListEntry>(*this, kind, true);
  categoryContainers_[kind] = std::make_unique<VaultContainer>(*this, kind, 0);
}

// Objects are made once for each playlist id and stay after the playlist is deleted, so a pointer
// the host still holds remains valid and merely stops leading to a playlist.
VaultDevice::PlaylistObjects& VaultDevice::ObjectsOfPlaylist(std::uint64_t id) {
  PlaylistObjects& objects = playlistObjects_[id];
  if (!objects.entry) {
    objects.entry = std::make_unique<VaultListEntry>(*this, id, false);
    objects.container = std::make_unique<VaultContainer>(*this, kIPodKindPlaylist, id);
  }
  return objects;
}

// Finds the playlist by comparing addresses and never reads through the caller's pointer, so an
// unknown one is harmless and gives null, as does the container of a category. The id can be set
// although the playlist no longer exists, so callers must test the returned pointer.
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

// The one test for whether changes may be written. RestoreDatabase does its own checks instead,
// because a database that did not parse is a case for a restore and would fail here.
bool VaultDevice::Writable() const {
  return parsed_ && !detached_ && index_.db() && !iosDevice_ && !readOnly_ && setupMissing_.empty() &&
         database_.Writable();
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
  // Objects exist only for categories that were asked for.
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
    // A category's id is its kind. A wider id must be refused before the cast, which would turn
    // 0x100000001 into kind 1.
    if (listId > 0xFFFFFFFFull) return nullptr;
    auto kind = static_cast<std::uint32_t>(listId);
    // Also keeps the kind within the arrays that MakeCategoryObjects indexes.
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
  // The name is read from the playlist at each call, so a rename shows without rebuilding the
  // lists.
  const Itdb_Playlist* playlist = index_.Playlist(id);
  CopyOut(playlist != nullptr ? playlist->name : nullptr, buffer, capacity);
}

std::uint32_t VaultDevice::ContainerKey(VaultContainer& container, std::uint32_t index) {
  std::lock_guard lock(mutex_);
  const TrackIndex::ListKeys& list = index_.Keys(container.kind(), container.playlistId());
  // 0 stands for "no such position", which works because track keys start at 1.
  if (index >= list.keys.size()) return 0;
  // Hosts tend to walk a list by index, so the index is told how far this walk has come.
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
  // For a root of "/media/ipod/" the folder is "/media/ipod", the last slash is at 6, and "ipod"
  // is shown.
  std::size_t slash = folder.rfind('/');
  CopyOut((slash == std::string::npos ? folder : folder.substr(slash + 1)).c_str(), buffer, capacity);
} catch (...) {
  // Locals of a function's try block are destroyed before its handler runs, so the lock is already
  // released here. The same holds for the other handlers of this form.
  CopyOut(static_cast<const char*>(nullptr), buffer, capacity);
}

// ---- tracks ----

IPodTrack* VaultDevice::ContainerTrack(VaultContainer& container, std::uint32_t key) {
  std::lock_guard lock(mutex_);
  const TrackIndex::TrackSlot* slot = index_.Slot(key);
  if (slot == nullptr) return nullptr;
  if (container.kind() == kIPodKindPlaylist) {
    // Membership is a bit for each key, so the test takes constant time however long the playlist
    // is. A key past the end belongs to a track the list has not seen.
    const std::vector<bool>& members = index_.Keys(container.kind(), container.playlistId()).members;
    return key < members.size() && members[key] ? &TrackObject(key) : nullptr;
  }
  // A category holds the tracks of its own kind; a key of another kind gives null even though the
  // track exists.
  return slot->kind == container.kind() ? &TrackObject(key) : nullptr;
}

void VaultDevice::TrackText(std::uint32_t key, TrackField field, char16_t* buffer,
                            std::uint32_t capacity) try {
  std::lock_guard lock(mutex_);
  // The slot is looked up by key at each call, so a track object whose track was removed yields
  // empty text rather than a stale pointer.
  const TrackIndex::TrackSlot* slot = index_.Slot(key);
  if (slot != nullptr && slot->track != nullptr) {
    const Itdb_Track* track = slot->track;
    const char* text = field == TrackField::kTitle    ? track->title
                       : field == TrackField::kAlbum  ? track->album
                       : field == TrackField::kArtist ? track->artist
                                                      : track->genre;
    return CopyOut(text, buffer, capacity);
  }
  // Photos carry no tags: key 12 has the title "Photo 12" and no album, artist or genre.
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
  // In bytes, as is the photo's size below.
  if (slot->track != nullptr) return slot->track->size;
  if (slot->photo != nullptr) return slot->photo->artwork_size;
  return 0;
}

std::uint32_t VaultDevice::TrackDuration(std::uint32_t key) {
  std::lock_guard lock(mutex_);
  const TrackIndex::TrackSlot* slot = index_.Slot(key);
  // In milliseconds. libgpod keeps the length signed, so zero and negative values are both
  // reported as 0.
  return slot != nullptr && slot->track != nullptr && slot->track->tracklen > 0
             ? static_cast<std::uint32_t>(slot->track->tracklen)
             : 0;
}

std::string VaultDevice::OnDevicePath(Itdb_Track* track) const {
  GCharPtr path(itdb_filename_on_ipod(track));
  // Empty when libgpod finds no file on the device for this track.
  return path ? std::string(path.get()) : std::string();
}

// ---- batches ----

template <class Change>
std::uint8_t VaultDevice::InBatch(Change change) {
  // Inside an open batch the change is only applied in memory or queued; a failure is returned and
  // the caller decides whether to roll back the whole batch. Writable is not asked again on this
  // path.
  if (database_.inBatch()) return detached_ ? static_cast<std::uint8_t>(kIPodRollback) : Guarded(change);
  if (!Writable()) return kIPodRefused;
  database_.BeginBatch();
  // Compared after a failure to tell whether the change got as far as altering the index.
  const std::uint64_t before = index_.generation();
  std::uint8_t result = Guarded(change);
  if (result == kIPodOk) {
    // Outside a batch the change is a batch of its own: committed at once, and undone as a whole
    // if that fails.
    if (Commit()) return kIPodOk;
    Rollback();
    return database_.CommitFailure();
  }
  // A refusal that altered neither the index nor the device, such as a bad argument, just ends the
  // batch and spares a full reload.
  if (index_.generation() != before || database_.TouchedDevice())
    Rollback();
  else
    database_.EndBatch();
  return result;
}

// Batches do not nest: false is returned while one is open. After true, the caller must finish
// with CommitUpdate or RollbackUpdate.
std::uint8_t VaultDevice::BeginUpdate() {
  std::lock_guard lock(mutex_);
  if (database_.inBatch() || !Writable()) return false;
  database_.BeginBatch();
  return true;
}

std::uint8_t VaultDevice::CommitUpdate() try {
  std::lock_guard lock(mutex_);
  if (!database_.inBatch() || detached_) return false;
  // Unlike InBatch, a failed commit is not rolled back here; that is left to the caller's
  // RollbackUpdate.
  return Commit();
} catch (...) {
  return false;
}

void VaultDevice::RollbackUpdate() try {
  {
    std::lock_guard lock(mutex_);
    if (!database_.inBatch()) return;
    Rollback();
  }
  // Raised after the lock is released, so a listener may call back into the device or wait for a
  // thread that does.
  listeners_.Raise(kIPodEventChanged);
} catch (...) {
}

// Gives the database layer both bound databases, the name and origin for a backup, and a callback
// through which index_ notes the photos' ids.
bool VaultDevice::Commit() {
  return database_.Commit(
      {index_.db(), index_.photos(), BackupName(), Origin(), [this] { index_.RememberPhotoIds(); }});
}

void VaultDevice::Rollback() {
  if (database_.journalOpen()) {
    // The journal on the device says what to undo; reading the device settles it the way the
    // next load after a kill would, deciding from the database there.
    if (detached_)
      database_.SettleAfterDetach();
    else
      Load();
  } else if (!detached_) {
    // With no journal open, reading the database again is enough to drop what was changed in
    // memory. A detached device has nothing left to read.
    Load();
  }
  // Reached on each path above, also when Load finds no database, so that a later batch can begin.
  database_.EndBatch();
}

BackupOrigin VaultDevice::Origin() const { return {serial_, firewireGuid_, modelName_, dbId_}; }

std::string VaultDevice::BackupName() const {
  // Unique to the device: its serial (the name backups always had), else its FireWire id,
  // else its database's id; two devices of the same name never share a backup.
  std::string name = SafeFileName(serial_);
  if (name.empty() && !firewireGuid_.empty()) name = "guid-" + SafeFileName(firewireGuid_);
  if (name.empty() && dbId_ != 0) {
    char id[32];
    // Sixteen hex digits with leading zeros: an id of 0x1a2b gives "db-0000000000001a2b", 19
    // characters and so well within the buffer.
    std::snprintf(id, sizeof id, "db-%016llx", static_cast<unsigned long long>(dbId_));
    name = id;
  }
  // Last resorts, which are not unique: the device's own name, then a fixed word, so the result is
  // never empty.
  if (name.empty()) name = SafeFileName(name_);
  return name.empty() ? std::string("device") : name;
}

// ---- changes ----

std::uint8_t VaultDevice::CreatePlaylist(const char16_t* name, IPodListEntry** entry, std::uint32_t) try {
  // Cleared before anything can fail, so the host never reads an old pointer after an error.
  if (entry != nullptr) *entry = nullptr;
  std::string text = TrimBlanks(platform::Utf16ToUtf8(name));
  // The limit counts bytes, not letters: 127 letters of two bytes each make 254 and pass, 128 make
  // 256 and are refused.
  if (text.empty() || text.size() > kMaxPlaylistNameBytes) return kIPodBadArgument;
  std::lock_guard lock(mutex_);
  IPodListEntry* created = nullptr;
  std::uint8_t result = InBatch([&] { return CreatePlaylistLocked(text, &created); });
  // Handed out only on success. When the commit fails, created is already set but its playlist has
  // been rolled back.
  if (result == kIPodOk && entry != nullptr) *entry = created;
  return result;
} catch (...) {
  return kIPodRollback;
}

// Runs inside InBatch with the lock held. The lists are rebuilt before the entry is handed out, so
// that the host finds the new playlist in them.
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
    // Looked up inside the change, under the lock, so a container whose playlist is already
    // deleted is refused here.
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
    // Rebuilt only after a successful deletion; the playlist's objects are kept for hosts that
    // still hold them.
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
    // A slot can remain with neither a track nor a photo in it, so a slot alone does not prove the
    // key is still in use.
    if (slot == nullptr || (slot->track == nullptr && slot->photo == nullptr)) return kIPodBadArgument;
    if (container.kind() == kIPodKindPlaylist) {
      std::uint64_t id = 0;
      if (PlaylistOf(&container, &id) == nullptr) return kIPodBadArgument;
      // Taking a track out of a playlist leaves it in its category, and its file is not queued for
      // deletion.
      return index_.RemoveFromPlaylist(id, key);
    }
    if (slot->photo != nullptr) {
      // Photos can be removed only through the photo category.
      if (container.kind() != kIPodKindPhoto || !index_.photos()) return kIPodBadArgument;
      index_.RemovePhoto(key);
      // Photos have a database of their own, so the commit must be told that it changed too.
      database_.NotePhotosChanged();
    } else {
      if (slot->kind != container.kind()) return kIPodBadArgument;
      // Asked for while the track is still in the index; afterwards slot->track can no longer be
      // relied on.
      std::string path = OnDevicePath(slot->track);
      if (!path.empty()) database_.DeleteAfterCommit(path);  // the file goes only once the batch is written
      index_.RemoveTrack(key);
    }
    index_.RebuildLists(Categories());
    return kIPodOk;
  });
} catch (...) {
  return kIPodRollback;
}

// Judges by extension alone. A playlist takes music, and video if the device plays it; a category
// takes its own kind, subject to what the device supports.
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

// A category decides the kind itself. In a playlist, a file with a video extension counts as video
// only if its tags report a video stream, so an audio-only file in a video container becomes
// music. Without tags the extension decides.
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
  // False also when the device cannot be written, so the answer means the file could be added now,
  // not just that its type is known.
  return Writable() && IsRegularFile(file) && FileFits(container.kind(), file);
} catch (...) {
  return false;
}

// Builds a file dialog filter: description, patterns in brackets, a bar, and the patterns again.
// With the description "Music" and the extensions mp3 and m4a it reads "Music
// (*.mp3;*.m4a)|*.mp3;*.m4a". A kind without files gives no text.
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
  // The track's size field has 32 bits: 4294967295 bytes are still accepted, one more is refused.
  if (size == 0 || size > 0xFFFFFFFFull) return kIPodRefused;
  // Tags are read before taking the lock: a slow file must not stall the other thread.
  MediaTags tags;
  // The kind is fixed when the container is made, so it can be read without the lock.
  const std::uint32_t listKind = container.kind();
  if (listKind != kIPodKindPhoto && listKind != kIPodKindEPub && listKind != kIPodKindPdf)
    tags = ReadMediaTags(file);
  std::lock_guard lock(mutex_);
  // The tags are passed by reference, which is fine because InBatch runs the change before it
  // returns.
  return InBatch([&] { return AddFileLocked(container, file, KindOfFile(file, listKind, &tags), tags); });
} catch (...) {
  return kIPodRollback;
}

std::uint8_t VaultDevice::AddFileLocked(VaultContainer& container, const std::string& path,
                                        std::uint32_t kind, const MediaTags& tags) {
  // Needed although InBatch tests it too: within an open batch InBatch skips that test.
  if (!Writable()) return kIPodRefused;
  if (!FileFits(container.kind(), path)) return kIPodRefused;
  Itdb_Playlist* playlist = nullptr;
  // The playlist is looked up only for a playlist container; for a category it stays null, which
  // KeyTrack receives as is.
  if (container.kind() == kIPodKindPlaylist && (playlist = PlaylistOf(&container)) == nullptr)
    return kIPodBadArgument;
  std::uint64_t size = 0;
  // Checked again because the file may have changed or vanished while its tags were read without
  // the lock.
  if (!IsRegularFile(path, &size)) return kIPodNotFound;
  if (!database_.RoomFor(size)) return kIPodNoSpace;

  GError* error = nullptr;
  if (kind == kIPodKindPhoto) {
    // A device without a photo database gets an empty one with its first photo.
    if (!index_.photos()) index_.SetPhotos(PhotoDbPtr(itdb_photodb_create(root_.c_str())));
    if (!index_.photos()) return kIPodFileError;
    // Position -1 appends the photo, and 0 leaves it unrotated.
    Itdb_Artwork* artwork = itdb_photodb_add_photo(index_.photos(), path.c_str(), -1, 0, &error);
    LogError("adding the photo " + path + " to " + root_, error);
    if (artwork == nullptr) return kIPodFileError;
    database_.NotePhotosChanged();
    index_.AddPhoto(artwork);
    return kIPodOk;
  }

  const std::string ext = SafeExtension(path);
  Itdb_Track* track = itdb_track_new();
  // Without a title tag the file's name serves, so an added track has a title. The strings are
  // copied with g_strdup because libgpod frees a track's strings with g_free.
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
  // The field has 16 bits: 96000 would wrap to 30464, so a rate that does not fit is stored as 0.
  track->samplerate = static_cast<guint16>(tags.sampleRate > 0xFFFF ? 0 : tags.sampleRate);
  track->track_nr = tags.trackNumber;
  track->year = tags.year;
  track->time_added = track->time_modified = std::time(nullptr);
  while (track->dbid == 0) track->dbid = RandomId();
  index_.InsertTrack(track);
  // The track is already in the database at this point, so a failed copy must withdraw it again,
  // or the database would name a file that is not there.
  if (std::uint8_t copied = database_.CopyTrackFile(track, path); copied != kIPodOk) {
    index_.WithdrawTrack(track);
    return copied;
  }
  // The key is given only once the file is on the device, so the host cannot see a track whose
  // copy failed.
  index_.KeyTrack(track, kind, playlist);
  // An add changes the lists only with the first track of a kind not listed yet: a batch of
  // thousands does not walk every track and playlist after each.
  if (!index_.IsListed(kind)) index_.RebuildLists(Categories());
  return kIPodOk;
}

// ---- exports ----

std::uint8_t VaultDevice::ExportTrack(const char16_t* folder, std::uint32_t key,
                                      bool intoLibraryFolders) try {
  std::string target = platform::Utf16ToUtf8(folder);
  if (target.empty() || !IsFolder(target)) return kIPodNotFound;
  // What the export needs is gathered here under the lock, and the writing is done after it is
  // released, so a long copy does not block other calls.
  std::string source, title, artist, album;
  platform::UniqueFd sourceFd;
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
      const std::string relative = deviceRoot_.Relative(source);
      if (relative.empty()) return kIPodRefused;
      // Opened under the lock: the open descriptor keeps the file readable even if the track is
      // deleted before the copy ends.
      sourceFd = deviceRoot_.OpenFile(relative, O_RDONLY);
      // errno must be read before another call can overwrite it.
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
      // The last row may lack the padding of the others, so a full stride must not be read from
      // it. With width 3, height 2, 3 channels and a stride of 12, 12 + 9 = 21 bytes are copied,
      // not 24. The copy is needed because the pixbuf is released at the end of this block.
      picture.assign(pixels, pixels + static_cast<std::size_t>(pictureStride) * (pictureHeight - 1) +
                                 static_cast<std::size_t>(pictureWidth) * pictureChannels);
      title = "Photo " + std::to_string(key);
    } else {
      return kIPodBadArgument;
    }
  }
  // An empty result means the folder could not be provided. A photo has no artist or album, so
  // both are passed empty.
  std::string into = intoLibraryFolders ? LibraryFolder(target, artist, album) : target;
  if (into.empty()) return kIPodFileError;
  std::string base = SafeFileName(title);
  // A title with no usable characters falls back to the key: key 7 gives "Track 7".
  if (base.empty()) base = "Track " + std::to_string(key);
  // Only a photo fills picture, so this tells the two cases apart without another look at the
  // index.
  if (!picture.empty())
    return ExportPicture(into, base, picture.data(), pictureWidth, pictureHeight, pictureStride,
                         pictureChannels);
  return ExportCopy(sourceFd.get(), source, into, base);
} catch (...) {
  return kIPodFileError;
}

// Opens no state that must be closed later; it only says whether there is a parsed database to
// export from.
std::uint8_t VaultDevice::BeginITunesExport() {
  std::lock_guard lock(mutex_);
  return parsed_ && !detached_;
}

std::uint8_t VaultDevice::ExportForITunes(const char16_t* folder, std::uint32_t key) {
  // The same export as ExportTrack, but sorted into folders by artist and album. The lock is taken
  // there, not here.
  return ExportTrack(folder, key, true);
}

std::uint8_t VaultDevice::ExportThumbnail(const char16_t* path, const char* format, std::int32_t width,
                                          std::int32_t height, std::uint32_t key) try {
  // Only bmp is written, in any letter case, and both sides of the picture must be positive.
  if (format == nullptr || strcasecmp(format, "bmp") != 0 || width <= 0 || height <= 0)
    return kIPodBadArgument;
  std::string file = platform::Utf16ToUtf8(path);
  if (file.empty()) return kIPodBadArgument;
  // Held until the picture is written, unlike in ExportTrack, because the pixbuf is used directly
  // and not copied.
  std::lock_guard lock(mutex_);
  const TrackIndex::TrackSlot* slot = index_.Slot(key);
  if (slot == nullptr || detached_) return kIPodBadArgument;
  std::unique_ptr<GdkPixbuf, ObjectUnref> pixbuf;
  // A photo comes from the photo database, a track's cover from its thumbnails; -1 for both sides
  // asks for the picture without scaling.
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

bool VaultDevice::BackupDatabase(const char16_t* path) try {
  std::string target = platform::Utf16ToUtf8(path);
  if (target.empty()) return false;
  std::lock_guard lock(mutex_);
  if (detached_) return false;
  // The origin goes with the backup so that CheckBackupOrigin can later tell which device it came
  // from.
  return database_.BackupTo(target, Origin());
} catch (...) {
  return false;
}

std::uint8_t VaultDevice::CheckBackupOrigin(const char16_t* path) try {
  const std::string source = platform::Utf16ToUtf8(path);
  std::optional<BackupOrigin> from = ReadBackupOrigin(source);
  if (!from) {
    // A backup from before side files were kept tells only its database's own id.
    ItdbPtr parsed = DeviceDatabase::ReadRestorable(source);
    if (!parsed) return kIPodBackupUnreadable;
    from = BackupOrigin{};
    // The other fields stay empty, so the comparison below has only the database's id to go by.
    from->databaseId = parsed->id;
  }
  std::lock_guard lock(mutex_);
  // Locked only now: reading the backup does not touch the device's state, while Origin does.
  return SameDevice(*from, Origin()) ? kIPodBackupOfThisDevice : kIPodBackupOfOtherDevice;
} catch (...) {
  return kIPodBackupUnreadable;
}

bool VaultDevice::RestoreDatabase(const char16_t* path) try {
  const std::string source = platform::Utf16ToUtf8(path);
  // Parsed before the lock and before anything is changed, so an unreadable backup leaves the
  // device as it was.
  ItdbPtr restored = DeviceDatabase::ReadRestorable(source);
  if (!restored) return false;
  bool restoredWhole = false;
  {
    std::lock_guard lock(mutex_);
    if (detached_ || database_.inBatch() || iosDevice_ || readOnly_) {
      Log("the database of " + root_ + " cannot be restored now: the device is " +
          (detached_             ? "gone"
           : database_.inBatch() ? "in the middle of a batch"
           : iosDevice_          ? "of a kind that keeps its own databases"
                                 : "mounted read-only"));
      return false;
    }
    if (!database_.MayRestore()) return false;
    // Must precede Bind, while index_ still holds the current database. That one may be null if
    // the device's database never parsed.
    database_.PrepareRestore(restored.get(), index_.db());
    Bind(std::move(restored));
    parsed_ = true;
    if (Commit()) {
      // Read back from the device, so true means that the restored database was written and can be
      // loaded again.
      restoredWhole = Load();
    } else {
      Log("restoring the database of " + root_ + " from " + source + " failed");
      Rollback();
    }
  }
  // Raised after a failed commit too, since Rollback has reloaded the lists as well, and outside
  // the lock like the other events.
  listeners_.Raise(kIPodEventRemoved);
  return restoredWhole;
} catch (...) {
  return false;
}

void VaultDevice::SetWorkFolder(const char16_t* path) try {
  std::lock_guard lock(mutex_);
  // The name goes along because backups are kept under the device they belong to.
  database_.backups().SetWorkFolder(platform::Utf16ToUtf8(path), BackupName());
} catch (...) {
}

std::uint8_t VaultDevice::GetAutoBackup() {
  std::lock_guard lock(mutex_);
  return database_.backups().autoBackup();
}

void VaultDevice::SetAutoBackup(std::uint8_t on) try {
  std::lock_guard lock(mutex_);
  database_.backups().SetAutoBackup(on != 0, BackupName());
} catch (...) {
}

// ---- sizes and facts ----

std::uint64_t VaultDevice::SizeOfKinds(std::initializer_list<std::uint32_t> kinds) {
  std::lock_guard lock(mutex_);
  return index_.BytesOfKinds(kinds);
}

// Ringtones count as audio. The lock is taken in SizeOfKinds, so it is not taken here.
std::uint32_t VaultDevice::GetAudioSize() { return ToKb(SizeOfKinds({kIPodKindMusic, kIPodKindRingtone})); }
std::uint32_t VaultDevice::GetVideoSize() { return ToKb(SizeOfKinds({kIPodKindVideo})); }

std::uint32_t VaultDevice::GetPhotoSize() try {
  std::lock_guard lock(mutex_);
  if (detached_ || !photosSupported_) return 0;
  // Measured on the photo folder rather than summed from the index as for audio and video. Without
  // such a folder the size is 0.
  GCharPtr folder(itdb_get_photos_dir(root_.c_str()));
  return folder ? ToKb(FolderBytes(folder.get(), 0)) : 0;
} catch (...) {
  return 0;
}

SpaceKb VaultDevice::Space() {
  std::lock_guard lock(mutex_);
  SpaceKb space;
  if (detached_) return space;
  // When the file system gives no answer the figures keep their initial values; otherwise ToKb
  // caps each of them.
  if (const std::optional<FileSystemSpace> bytes = SpaceOf(root_)) {
    space.totalKb = ToKb(bytes->total);
    space.freeKb = ToKb(bytes->available);
    space.usedKb = ToKb(bytes->used);
  }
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
  // No text for a device that is gone or that keeps its own databases.
  if (detached_ || iosDevice_) return {};
  if (!database_.refusal().empty()) return database_.refusal();
  // A database that did not parse, parsed only in part, or was refused by the checker (which
  // also stops a parse that takes too long).
  if (!parsed_ || !database_.damage().empty())
    return "The database cannot be read, so nothing will be written to it. Restore it from a backup.";
  // Comes last because it matters only once the database is readable; it is empty when nothing is
  // missing.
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
      // A reference, not a copy: for a type not listed below, its own text is shown, and the
      // pointer must stay valid until CopyOut has run.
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
