#pragma once

#include <gpod/itdb.h>

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "outside/trackvault/gpod_ptr.h"

namespace trackvault {

// The categories a device lists beyond music and those of the kinds it holds tracks of.
struct CategoryRules {
  bool video = false;      // it plays video: listed also while it holds none
  bool photos = false;     // it takes photos and its photo database may be read
  bool ringtones = false;  // it is an iOS device, which keeps ringtones
};

// The tracks, photos and playlists of one device's databases in memory, under keys that never
// change while the device is there: key k lives at k - 1 and is never reused, and a track read
// again (after a commit, a rollback or a reload) finds its key by its database id. It owns the
// parsed databases and never touches a file. It has no lock: its owner calls it under its own.
class TrackIndex {
 public:
  struct TrackSlot {
    Itdb_Track* track = nullptr;    // null once gone
    Itdb_Artwork* photo = nullptr;  // set for photos instead of track
    std::uint32_t kind = 0;
    std::uint64_t dbid = 0;  // the track's database id, kept after it has gone
  };
  // The keys of one list as last built, rebuilt once the lists have changed since.
  struct ListKeys {
    std::vector<std::uint32_t> keys;
    std::vector<bool> members;          // of a playlist, by key: whether it holds the track
    std::uint64_t builtGeneration = 0;  // the generation the keys were built for; 0 never
  };

  Itdb_iTunesDB* db() const { return db_.get(); }
  Itdb_PhotoDB* photos() const { return photos_.get(); }
  std::uint64_t generation() const { return generation_; }  // bumped by every change to the lists

  // Binds the tracks and playlists of `db` to their keys; tracks seen before keep theirs.
  void Bind(ItdbPtr db);
  void BindPhotos(PhotoDbPtr photos);
  // Drops both databases; the keys stay, bound to nothing.
  void Unbind();
  // An empty photo database, for the first photo of a device that had none.
  void SetPhotos(PhotoDbPtr photos) { photos_ = std::move(photos); }
  // The photo database has been written: its photos' ids, which the write may have given
  // them, find their keys again at the next bind.
  void RememberPhotoIds();

  TrackSlot* Slot(std::uint32_t key);
  const TrackSlot* Slot(std::uint32_t key) const;
  // Tracks and photos that are there.
  std::uint32_t FileCount() const;
  std::uint64_t BytesOfKinds(std::initializer_list<std::uint32_t> kinds) const;

  // The kinds listed now, in order, and the playlists (but the master) in database order.
  const std::vector<std::uint32_t>& categories() const { return categories_; }
  const std::vector<std::uint64_t>& playlists() const { return playlists_; }
  bool IsListed(std::uint32_t kind) const;
  // The playlist of `id`; null when it has gone or never was.
  Itdb_Playlist* Playlist(std::uint64_t id) const;
  void RebuildLists(const CategoryRules& rules);
  // The keys of a category (its kind) or of a playlist (kIPodKindPlaylist and its id).
  const ListKeys& Keys(std::uint32_t kind, std::uint64_t playlistId);
  void PrefetchAhead(const ListKeys& list, std::uint32_t index) const;

  // Changes. Each bumps the generation; the caller rebuilds the lists where they may change.
  // A new playlist's id, none when libgpod made none.
  std::optional<std::uint64_t> CreatePlaylist(const std::string& name);
  std::uint8_t RenamePlaylist(std::uint64_t id, const std::string& name);
  std::uint8_t DeletePlaylist(std::uint64_t id);
  std::uint8_t AddToPlaylist(std::uint64_t id, std::uint32_t key);
  std::uint8_t RemoveFromPlaylist(std::uint64_t id, std::uint32_t key);
  // Removes a track from its playlists and from the database, or a photo from the photos.
  void RemoveTrack(std::uint32_t key);
  void RemovePhoto(std::uint32_t key);
  // A new track joins the database and its master list before its file is copied, and leaves
  // both again when the copy failed; once copied it gets its key (and joins `playlist`).
  void InsertTrack(Itdb_Track* track);
  void WithdrawTrack(Itdb_Track* track);
  std::uint32_t KeyTrack(Itdb_Track* track, std::uint32_t kind, Itdb_Playlist* playlist);
  std::uint32_t AddPhoto(Itdb_Artwork* artwork);

 private:
  struct PlaylistSlot {
    Itdb_Playlist* playlist = nullptr;  // null once gone
    ListKeys list;
    // For adding many tracks one by one: the members as a set and the list's last node, good
    // while the generation is still memberGeneration.
    std::unordered_set<const Itdb_Track*> memberSet;
    GList* lastMember = nullptr;
    std::uint64_t memberGeneration = 0;
  };

  std::uint32_t NewKey(std::uint32_t kind);
  PlaylistSlot* PlaylistSlotOf(std::uint64_t id);
  void Rebuild(ListKeys& list, std::uint32_t kind, std::uint64_t playlistId);

  ItdbPtr db_;
  PhotoDbPtr photos_;
  std::uint64_t generation_ = 1;
  // A deque never moves what it holds, so that a slot stays where it is while keys are added.
  std::deque<TrackSlot> slots_;
  std::vector<std::uint32_t> trackOrder_;  // keys in the database's order; gone ones are skipped
  std::unordered_map<std::uint32_t, std::uint32_t> keyOfPhotoId_;
  std::unordered_map<Itdb_Artwork*, std::uint32_t> keyOfArtwork_;
  std::vector<std::uint32_t> categories_;
  std::array<ListKeys, 8> categoryKeys_;
  std::map<std::uint64_t, PlaylistSlot> playlistSlots_;
  std::vector<std::uint64_t> playlists_;
  ListKeys none_;  // of a list that is not there
};

}  // namespace trackvault
