#pragma once

#include <gpod/itdb.h>

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "outside/trackvault/backup_origin.h"
#include "outside/trackvault/device_database.h"
#include "outside/trackvault/device_root.h"
#include "outside/trackvault/event_hub.h"
#include "outside/trackvault/gpod_ptr.h"
#include "outside/trackvault/track_index.h"
#include "outside/trackvault/vault_container.h"
#include "outside/trackvault/vault_device_info.h"
#include "outside/trackvault/vault_list_entry.h"
#include "outside/trackvault/vault_track.h"
#include "plug/track_vault.h"

namespace trackvault {

struct MediaTags;

enum class TrackField { kTitle, kAlbum, kArtist, kGenre };
enum class InfoField { kModelName, kSerial, kVersion, kFormat };

struct SpaceKb {
  std::uint32_t totalKb = 0, freeKb = 0, usedKb = 0;
};

// One iPod: a folder (usually a mount point) holding iPod_Control with an iTunesDB. It owns
// the parsed database and every object it hands out; all of them keep their identity until
// the device is destroyed, also after the device went away (they answer failures then). One
// lock guards the device, since the transfer worker and the main thread call in at once.
class VaultDevice final : public IPodDevice {
 public:
  // Parses the database now; a device whose database does not parse is still listed, with no
  // lists, and reports itself as not supported.
  VaultDevice(std::string root, std::string fsType);
  ~VaultDevice();
  VaultDevice(const VaultDevice&) = delete;
  VaultDevice& operator=(const VaultDevice&) = delete;

  const std::string& root() const { return root_; }
  // The device went away: drops the database; every later call fails or answers empty.
  void Detach();

  // IPodDevice
  void AddListener(IPodListener2* listener) override { listeners_.Add(listener); }
  void RemoveListener(IPodListener2* listener) override { listeners_.Remove(listener); }
  void Reserved2() override {}
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  void Reserved6() override {}
  std::uint8_t CreatePlaylist(const char16_t* name, IPodListEntry** entry, std::uint32_t reserved) override;
  std::uint8_t RenamePlaylist(IPodContainer* playlist, const char16_t* name, std::uint32_t reserved) override;
  std::uint8_t DeletePlaylist(IPodContainer* playlist, std::uint32_t reserved) override;
  std::uint32_t GetCategoryCount() override;
  IPodListEntry* GetCategory(std::uint32_t index) override;
  std::uint32_t GetPlaylistCount() override;
  IPodListEntry* GetPlaylist(std::uint32_t index) override;
  IPodContainer* GetContainer(std::uint64_t listId, std::uint8_t isCategory) override;
  std::uint8_t AddTrackToPlaylist(std::uint32_t trackKey, IPodContainer* playlist,
                                  std::uint32_t reserved) override;
  void Reserved16() override {}
  std::uint32_t GetFileCount(std::uint32_t* reserved) override;
  void Reserved18() override {}
  void Reserved19() override {}
  void Reserved20() override {}
  void Reserved21() override {}
  void GetName(char16_t* buffer, std::uint32_t capacity) override;
  IPodDeviceInfo* GetInfo() override { return &info_; }
  std::uint32_t GetAudioSize() override;
  std::uint32_t GetVideoSize() override;
  std::uint32_t GetPhotoSize() override;
  void Reserved27() override {}
  bool BackupDatabase(const char16_t* path) override;
  bool RestoreDatabase(const char16_t* path) override;
  void SetWorkFolder(const char16_t* path) override;
  std::uint8_t GetAutoBackup() override;
  void SetAutoBackup(std::uint8_t on) override;
  std::uint8_t CheckBackupOrigin(const char16_t* path) override;
  void Reserved34() override {}
  void Reserved35() override {}
  void Reserved36() override {}
  std::uint8_t BeginUpdate() override;
  std::uint8_t CommitUpdate() override;
  void RollbackUpdate() override;
  void Reserved40() override {}
  std::uint8_t BeginITunesExport() override;
  std::uint8_t ExportForITunes(const char16_t* folder, std::uint32_t trackKey) override;
  void EndITunesExport() override {}

  // For the track, entry, container and information objects.
  void TrackText(std::uint32_t key, TrackField field, char16_t* buffer, std::uint32_t capacity);
  std::uint32_t TrackSize(std::uint32_t key);
  std::uint32_t TrackDuration(std::uint32_t key);
  void ListName(std::uint64_t id, bool isCategory, char16_t* buffer, std::uint32_t capacity);
  std::uint32_t ContainerKey(VaultContainer& container, std::uint32_t index);
  std::uint32_t ContainerCount(VaultContainer& container);
  // The track of `key` when the container holds it; a category also answers for a track of its
  // kind that has gone, so that a list row holding an old key never meets a null.
  IPodTrack* ContainerTrack(VaultContainer& container, std::uint32_t key);
  std::uint8_t RemoveTrack(VaultContainer& container, std::uint32_t key);
  std::uint8_t ExportTrack(const char16_t* folder, std::uint32_t key, bool intoLibraryFolders);
  std::uint8_t AddFile(VaultContainer& container, const char16_t* path);
  std::uint8_t IsSupportedFile(VaultContainer& container, const char16_t* path);
  void FileFilter(VaultContainer& container, char16_t* buffer, std::uint32_t capacity);
  std::uint8_t ExportThumbnail(const char16_t* path, const char* format, std::int32_t width,
                               std::int32_t height, std::uint32_t key);
  SpaceKb Space();
  std::int8_t ModelCode();
  double CapacityGb();
  std::uint8_t PlaysVideo();
  std::uint8_t Supported();
  // Why the device is kept read-only, for the user; empty when it is not (or for other reasons).
  void ReadOnlyReason(char16_t* buffer, std::uint32_t capacity);
  std::string ReadOnlyReasonLocked() const;
  void InfoText(InfoField field, char16_t* buffer, std::uint32_t capacity);

 private:
  // The objects handed out for a playlist, made when first asked for.
  struct PlaylistObjects {
    std::unique_ptr<VaultListEntry> entry;
    std::unique_ptr<VaultContainer> container;
  };

  // All private members run under mutex_.
  bool Load();  // parses the database and the photo database, binding objects by key
  void Bind(ItdbPtr db);
  // Drops both databases; the objects handed out stay, bound to nothing.
  void Unbind();
  CategoryRules Categories() const;
  // The objects of a key, a category or a playlist, the same ones for the device's life.
  VaultTrack& TrackObject(std::uint32_t key);
  void MakeCategoryObjects(std::uint32_t kind);
  PlaylistObjects& ObjectsOfPlaylist(std::uint64_t id);
  // The playlist a container of ours stands for, and its id; null for any other container.
  Itdb_Playlist* PlaylistOf(IPodContainer* container, std::uint64_t* id = nullptr);
  bool Writable() const;
  std::uint8_t CreatePlaylistLocked(const std::string& name, IPodListEntry** entry);
  std::uint8_t AddFileLocked(VaultContainer& container, const std::string& path, std::uint32_t kind,
                             const MediaTags& tags);
  // Runs `change` inside the open batch, or inside a batch of its own that is written at once.
  template <class Change>
  std::uint8_t InBatch(Change change);
  // The batch written through the database, or undone by reading the device again.
  bool Commit();
  void Rollback();
  void ReadDeviceFacts(const Itdb_Device* device);
  BackupOrigin Origin() const;     // this device, as its backups record it
  std::string BackupName() const;  // the device's name among the backups
  std::string OnDevicePath(Itdb_Track* track) const;
  std::uint32_t KindOfFile(const std::string& path, std::uint32_t listKind, const MediaTags* tags) const;
  bool FileFits(std::uint32_t listKind, const std::string& path) const;
  std::uint64_t SizeOfKinds(std::initializer_list<std::uint32_t> kinds);

  mutable std::mutex mutex_;  // guards everything below; never held while calling out
  const std::string root_;    // with a trailing "/"
  const std::string fsType_;
  const DeviceRoot deviceRoot_;  // every file of the device is reached through it
  DeviceDatabase database_;      // the database on the device, its batches and backups
  ListenerSet listeners_;
  VaultDeviceInfo info_{*this};
  TrackIndex index_;  // the databases in memory, under their keys
  bool parsed_ = false;
  bool detached_ = false;
  // Track k's object at k - 1. A deque never moves what it holds, so the objects handed out
  // stay where they are.
  std::deque<VaultTrack> trackObjects_;
  // What the device said about itself, kept after it went away.
  std::string name_, modelName_, serial_, version_, firewireGuid_;
  std::uint64_t dbId_ = 0;
  std::int8_t modelCode_ = 0;
  double capacityGb_ = 0;
  bool playsVideo_ = false;
  bool photosSupported_ = false;
  bool readOnly_ = false;   // mounted read-only
  bool iosDevice_ = false;  // its own sync databases; never changed by this library

  // What the model needs for a database it accepts (the user's text); read-only while set.
  std::string setupMissing_;
  std::array<std::unique_ptr<VaultListEntry>, 8> categoryEntries_;
  std::array<std::unique_ptr<VaultContainer>, 8> categoryContainers_;
  std::map<std::uint64_t, PlaylistObjects> playlistObjects_;
};

}  // namespace trackvault
