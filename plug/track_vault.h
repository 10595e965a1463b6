#pragma once

#include <cstdint>

// TrackVault, the iPod library that the transfer application loads by full path from its
// program folder. Objects returned by it stay owned by it: the caller never frees them and may
// keep raw pointers for as long as the device is listed (a device that went away stays valid,
// answering failures, until `Uninitialize_TrackVault`).
//
// Conventions: texts go in as zero-terminated UTF-16; texts come back through a caller buffer
// and its capacity in UTF-16 units (260 by the callers), always terminated, cut at a character
// boundary when too long, left empty when there is no text. Counts and indices are unsigned
// 32-bit, from 0. Slots that no caller uses are placeholders, so that numbering holds.

class IPodListEntry;
class IPodContainer;
class IPodTrack;
class IPodDevice;
class IPodDeviceInfo;

// Capacity of every text buffer the callers hand in.
inline constexpr std::uint32_t kIPodTextCapacity = 260;

// Result codes of changing operations (one byte).
enum IPodResult : std::uint8_t {
  kIPodOk = 0,
  kIPodBadArgument = 1,  // null, empty, unknown key or object of another device
  kIPodNotFound = 2,     // the file on the PC or on the device is missing
  kIPodFileError = 3,    // reading, copying or writing a file failed
  kIPodRefused = 4,      // the device is gone, not supported, or the item does not fit the list
  kIPodNoSpace = 5,      // the device has no room for the file
  // 6, 7 and 8 are the transfer worker's own codes.
  kIPodRollback = 9,  // the device's pending changes must be rolled back
};

// What a database backup is to the device it would be restored onto.
enum IPodBackupOrigin : std::uint8_t {
  kIPodBackupOfThisDevice = 0,
  kIPodBackupOfOtherDevice = 1,  // made from another device, or from one that cannot be told apart
  kIPodBackupUnreadable = 2,     // not a database that could be restored
};

// Kinds of lists: a category's kind is also the low word of its list id.
enum IPodKind : std::uint32_t {
  kIPodKindMusic = 1,
  kIPodKindVideo = 2,
  kIPodKindPhoto = 3,
  kIPodKindRingtone = 4,
  kIPodKindPlaylist = 5,
  kIPodKindEPub = 6,
  kIPodKindPdf = 7,
};

// Events of `IPodListener2::OnDeviceEvent`.
enum IPodEvent : std::int8_t {
  kIPodEventAdding = 0,    // a device starts loading; always followed by kIPodEventAdded
  kIPodEventAdded = 1,     // the device list is complete again (also when a database did not parse)
  kIPodEventRemoving = 2,  // a device is about to leave the list
  kIPodEventRemoved = 3,   // a device left the list, or a device's database was replaced
  kIPodEventChanged = 22,  // a device's lists changed under the caller (re-read after a rollback)
};

class IPodListener2 {
 public:
  // `param` is unused and null.
  virtual void OnDeviceEvent(std::int8_t kind, void* param) = 0;

 protected:
  ~IPodListener2() = default;
};

class IPodMedium {
 public:
  // Adding a listener twice keeps one registration.
  virtual void AddListener(IPodListener2* listener) = 0;
  virtual void RemoveListener(IPodListener2* listener) = 0;
  virtual void Reserved2() = 0;
  virtual void Reserved3() = 0;
  virtual void Reserved4() = 0;
  virtual void Reserved5() = 0;
  virtual void Reserved6() = 0;
  virtual void Reserved7() = 0;
  virtual std::uint32_t GetDeviceCount() = 0;
  virtual void Reserved9() = 0;
  // Null past the end.
  virtual IPodDevice* GetDevice(std::uint32_t index) = 0;

 protected:
  ~IPodMedium() = default;
};

class IPodDevice {
 public:
  virtual void AddListener(IPodListener2* listener) = 0;
  virtual void RemoveListener(IPodListener2* listener) = 0;
  virtual void Reserved2() = 0;
  virtual void Reserved3() = 0;
  virtual void Reserved4() = 0;
  virtual void Reserved5() = 0;
  virtual void Reserved6() = 0;
  // Playlist calls made outside a batch are written to the device at once.
  virtual std::uint8_t CreatePlaylist(const char16_t* name, IPodListEntry** entry,
                                      std::uint32_t reserved) = 0;
  virtual std::uint8_t RenamePlaylist(IPodContainer* playlist, const char16_t* name,
                                      std::uint32_t reserved) = 0;
  virtual std::uint8_t DeletePlaylist(IPodContainer* playlist, std::uint32_t reserved) = 0;
  virtual std::uint32_t GetCategoryCount() = 0;
  virtual IPodListEntry* GetCategory(std::uint32_t index) = 0;
  virtual std::uint32_t GetPlaylistCount() = 0;
  virtual IPodListEntry* GetPlaylist(std::uint32_t index) = 0;
  // The track list of a category (id's low word is its kind) or playlist; null when unknown.
  virtual IPodContainer* GetContainer(std::uint64_t listId, std::uint8_t isCategory) = 0;
  virtual std::uint8_t AddTrackToPlaylist(std::uint32_t trackKey, IPodContainer* playlist,
                                          std::uint32_t reserved) = 0;
  virtual void Reserved16() = 0;
  // Number of files on the device (tracks and photos); `reserved` is left as it is.
  virtual std::uint32_t GetFileCount(std::uint32_t* reserved) = 0;
  virtual void Reserved18() = 0;
  virtual void Reserved19() = 0;
  virtual void Reserved20() = 0;
  virtual void Reserved21() = 0;
  virtual void GetName(char16_t* buffer, std::uint32_t capacity) = 0;
  virtual IPodDeviceInfo* GetInfo() = 0;
  virtual std::uint32_t GetAudioSize() = 0;  // KB
  virtual std::uint32_t GetVideoSize() = 0;  // KB
  virtual std::uint32_t GetPhotoSize() = 0;  // KB
  virtual void Reserved27() = 0;
  // Both answer whether they succeeded (callers that ignore the answer still work). Restore
  // refuses a file that does not parse as a database, and raises kIPodEventRemoved after.
  virtual bool BackupDatabase(const char16_t* path) = 0;
  virtual bool RestoreDatabase(const char16_t* path) = 0;
  // The folder under which automatic backups are kept ("backup/" inside it): before each
  // commit the old database is copied there. The switch is kept there per device, on by default.
  virtual void SetWorkFolder(const char16_t* path) = 0;
  virtual std::uint8_t GetAutoBackup() = 0;
  virtual void SetAutoBackup(std::uint8_t on) = 0;
  // Which device the backup at `path` was made from, so that a restore onto another asks first.
  virtual std::uint8_t CheckBackupOrigin(const char16_t* path) = 0;
  virtual void Reserved34() = 0;
  virtual void Reserved35() = 0;
  virtual void Reserved36() = 0;
  // A batch: files copied in it are deleted again on rollback; deletions happen at commit;
  // commit writes the database as a complete new file that replaces the old one.
  virtual std::uint8_t BeginUpdate() = 0;
  virtual std::uint8_t CommitUpdate() = 0;
  virtual void RollbackUpdate() = 0;
  virtual void Reserved40() = 0;
  virtual std::uint8_t BeginITunesExport() = 0;
  // Copies one track into folder/artist/album/, named after its title.
  virtual std::uint8_t ExportForITunes(const char16_t* folder, std::uint32_t trackKey) = 0;
  virtual void EndITunesExport() = 0;

 protected:
  ~IPodDevice() = default;
};

class IPodDeviceInfo {
 public:
  virtual void Reserved0() = 0;
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  virtual std::uint32_t GetTotalSize() = 0;  // KB
  virtual std::uint32_t GetFreeSize() = 0;   // KB
  virtual std::uint32_t GetUsedSize() = 0;   // KB
  // The model codes of the device model table; 0 when unknown.
  virtual std::int8_t GetModelCode() = 0;
  virtual void Reserved7() = 0;
  virtual double GetCapacity() = 0;  // GB
  virtual void Reserved9() = 0;
  virtual std::uint8_t PlaysVideo() = 0;
  virtual void GetName(char16_t* buffer, std::uint32_t capacity) = 0;
  virtual void Reserved12() = 0;
  virtual void GetModelName(char16_t* buffer, std::uint32_t capacity) = 0;
  virtual void Reserved14() = 0;
  virtual void GetSerial(char16_t* buffer, std::uint32_t capacity) = 0;
  virtual void GetVersion(char16_t* buffer, std::uint32_t capacity) = 0;
  virtual void GetFormat(char16_t* buffer, std::uint32_t capacity) = 0;
  virtual void Reserved18() = 0;
  virtual void Reserved19() = 0;
  virtual void Reserved20() = 0;
  virtual void Reserved21() = 0;
  virtual void Reserved22() = 0;
  virtual void Reserved23() = 0;
  virtual void Reserved24() = 0;
  virtual void Reserved25() = 0;
  virtual void Reserved26() = 0;
  virtual void Reserved27() = 0;
  virtual void Reserved28() = 0;
  virtual void Reserved29() = 0;
  // Why the device is kept read-only (its folders lead elsewhere, another program is changing
  // it, its model's database key is missing, ...), as a sentence for the user that says what to
  // do where the user can mend it; empty when it is not kept read-only for such a reason.
  virtual void GetReadOnlyReason(char16_t* buffer, std::uint32_t capacity) = 0;
  // True when this program may change the device.
  virtual std::uint8_t IsSupported() = 0;

 protected:
  ~IPodDeviceInfo() = default;
};

class IPodListEntry {
 public:
  virtual void Reserved0() = 0;
  virtual void GetName(char16_t* buffer, std::uint32_t capacity) = 0;
  virtual std::uint64_t GetId() = 0;

 protected:
  ~IPodListEntry() = default;
};

class IPodContainer {
 public:
  virtual void Reserved0() = 0;
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  // 0 past the end; keys are never 0.
  virtual std::uint32_t GetTrackKey(std::uint32_t index) = 0;
  virtual std::uint32_t GetTrackCount() = 0;
  virtual std::uint8_t IsMaster() = 0;
  virtual std::uint32_t GetKind() = 0;
  virtual void Reserved7() = 0;
  // Null for a key the device never gave; a track that has gone answers empty texts.
  virtual IPodTrack* GetTrack(std::uint32_t trackKey) = 0;
  // From a category the track leaves the device (its file at commit); from a playlist only the list.
  virtual std::uint8_t RemoveTrack(std::uint32_t trackKey) = 0;
  // Never overwrites: a name already taken in the folder gets " (2)", " (3)", ...
  virtual std::uint8_t ExportTrack(const char16_t* folder, std::uint32_t trackKey) = 0;
  virtual std::uint8_t AddFile(const char16_t* path) = 0;
  virtual void Reserved12() = 0;
  virtual std::uint8_t IsSupportedFile(const char16_t* path) = 0;
  // "description|patterns|..." for the open dialog.
  virtual void GetFileFilter(char16_t* buffer, std::uint32_t capacity) = 0;
  virtual void Reserved15() = 0;
  // Writes a picture of the track ("bmp" only) fitted into width x height; 0 when written.
  virtual std::uint8_t ExportThumbnail(const char16_t* path, const char* format, std::int32_t width,
                                       std::int32_t height, std::uint32_t trackKey) = 0;

 protected:
  ~IPodContainer() = default;
};

class IPodTrack {
 public:
  virtual void Reserved0() = 0;
  virtual std::uint32_t GetKey() = 0;
  virtual void GetTitle(char16_t* buffer, std::uint32_t capacity) = 0;
  virtual void GetAlbum(char16_t* buffer, std::uint32_t capacity) = 0;
  virtual void GetArtist(char16_t* buffer, std::uint32_t capacity) = 0;
  virtual void GetGenre(char16_t* buffer, std::uint32_t capacity) = 0;
  virtual void Reserved6() = 0;
  virtual std::uint32_t GetSize() = 0;      // bytes
  virtual std::uint32_t GetDuration() = 0;  // milliseconds

 protected:
  ~IPodTrack() = default;
};

// Events reach the listeners on the Qt application's main thread: they are posted to it, so
// none arrives from inside a call into the library, and `Uninitialize_TrackVault` drops those
// still pending. A host may install its own dispatcher instead, which must run `run(arg)`
// exactly once on its main thread and may return before it has run (it posts; it must not
// wait, or shutting the library down could wait for itself); such a host runs its pending
// posts before it unloads the library. Without an application and a dispatcher, events arrive
// on the raising thread.
using TrackVaultRunFn = void (*)(void* arg);
using TrackVaultDispatchFn = void (*)(void* context, TrackVaultRunFn run, void* arg);

extern "C" {
// Creates the medium, lists the devices mounted now and starts watching the mounts.
void Initialize_TrackVault();
// Stops watching and frees the medium and every device.
void Uninitialize_TrackVault();
// The medium; owned by the library. Null before Initialize.
IPodMedium* GetIPodMedium2();
// Installs (or, with null, removes) the host's dispatcher; call before Initialize.
void SetEventDispatcher_TrackVault(TrackVaultDispatchFn dispatch, void* context);
// Looks at the mounts and the configured folders again, raising events for the differences.
void RescanDevices_TrackVault();
// What a device has to tell the user about its last refused change (a phone busy with another
// program, a list that cannot be read, what an earlier change left), into the caller's buffer;
// once told it is cleared. False, with an empty text, when there is nothing to tell.
bool TakeDeviceMessage_TrackVault(IPodDevice* device, char16_t* buffer, std::uint32_t capacity);
}

using InitializeTrackVaultFn = void (*)();
using UninitializeTrackVaultFn = void (*)();
using GetIPodMedium2Fn = IPodMedium* (*)();
using SetEventDispatcherTrackVaultFn = void (*)(TrackVaultDispatchFn dispatch, void* context);
using RescanDevicesTrackVaultFn = void (*)();
using TakeDeviceMessageTrackVaultFn = bool (*)(IPodDevice* device, char16_t* buffer, std::uint32_t capacity);
