/*
 * Keeps stable numeric keys for the tracks, photos and playlists of parsed libgpod databases and
 * builds the lists shown from them. Bind and BindPhotos attach freshly parsed records to slots,
 * reusing keys through database ids; Unbind detaches them and keeps the slots. Changes go to the
 * libgpod structures and the slots together and raise generation_ when a list may differ. Keys
 * compares that number with the one a list was built for and rebuilds it only when they differ.
 * Categories and the playlist order are separate: they change only in RebuildLists.
 */
#include "outside/trackvault/track_index.h"

#include <algorithm>

#include "outside/trackvault/media_kinds.h"
#include "outside/trackvault/random_id.h"
#include "plug/track_vault.h"

namespace trackvault {

namespace {

// The key travels in the track's userdata pointer, so going from a playlist member to its slot
// needs no lookup. 0, a null pointer, means no key yet.
std::uint32_t KeyOfTrack(const Itdb_Track* track) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(track->userdata));
}
void SetKeyOfTrack(Itdb_Track* track, std::uint32_t key) {
  track->userdata = reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(key));
  // The pointer holds a number, not memory, so libgpod must have no function to copy or free it.
  track->userdata_duplicate = nullptr;
  track->userdata_destroy = nullptr;
}

}  // namespace

// ---- binding ----

std::uint32_t TrackIndex::NewKey(std::uint32_t kind) {
  // The size after the append is the key: the first slot, at index 0, gets key 1, which leaves 0
  // free to mean none.
  slots_.emplace_back().kind = kind;
  return static_cast<std::uint32_t>(slots_.size());
}

TrackIndex::TrackSlot* TrackIndex::Slot(std::uint32_t key) {
  // A key in range may still belong to something gone, so callers also check the slot's track or
  // photo.
  if (key == 0 || key > slots_.size()) return nullptr;
  return &slots_[key - 1];
}

const TrackIndex::TrackSlot* TrackIndex::Slot(std::uint32_t key) const {
  if (key == 0 || key > slots_.size()) return nullptr;
  return &slots_[key - 1];
}

void TrackIndex::Unbind() {
  // These pointers lead into the databases, so they are cleared before the databases are freed.
  // The slot's kind and dbid stay, as does keyOfPhotoId_, so that a later bind finds the same
  // keys.
  for (TrackSlot& slot : slots_) slot.track = nullptr, slot.photo = nullptr;
  for (auto& [id, slot] : playlistSlots_) slot.playlist = nullptr;
  keyOfArtwork_.clear();
  photos_.reset();
  db_.reset();
  ++generation_;
  RebuildLists({});  // without a database nothing is listed
}

void TrackIndex::Bind(ItdbPtr db) {
  // Keys by database id, from every track this device has shown, gone ones included: a track
  // removed in a batch that was rolled back comes back under its key. Empty on the first load.
  // An id that a damaged database repeats has several keys, in the order they were made: the
  // tracks that share it take them in the database's order, so each keeps its own.
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> keysOfDbid;
  keysOfDbid.reserve(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].dbid != 0) keysOfDbid[slots_[i].dbid].push_back(static_cast<std::uint32_t>(i + 1));
  // From here on, a slot with a track has been claimed during this pass; the search for a free key
  // below relies on that.
  for (TrackSlot& slot : slots_) slot.track = nullptr;
  trackOrder_.clear();
  for (GList* item = db->tracks; item != nullptr; item = item->next) {
    auto* track = static_cast<Itdb_Track*>(item->data);
    std::uint32_t kind = KindOfTrack(track);
    std::uint32_t key = 0;
    // The database id is what survives a write and a re-read; a track whose id has no free key
    // left gets a new one.
    if (track->dbid != 0) {
      auto found = keysOfDbid.find(track->dbid);
      if (found != keysOfDbid.end()) {
        // With keys 3 and 5 known for one id, the first track that has it takes 3, the second 5,
        // and a third gets a new key.
        for (std::uint32_t known : found->second) {
          if (slots_[known - 1].track == nullptr && !slots_[known - 1].photo) {
            key = known;
            break;
          }
        }
      }
    }
    if (key == 0) key = NewKey(kind);
    slots_[key - 1].track = track;
    slots_[key - 1].kind = kind;
    SetKeyOfTrack(track, key);
    slots_[key - 1].dbid = track->dbid;
    trackOrder_.push_back(key);
  }
  for (auto& [id, slot] : playlistSlots_) slot.playlist = nullptr;
  for (GList* item = db->playlists; item != nullptr; item = item->next) {
    auto* playlist = static_cast<Itdb_Playlist*>(item->data);
    // The master list gets no slot, so the methods that take a playlist id cannot reach it through
    // this map.
    if (itdb_playlist_is_mpl(playlist)) continue;
    // Creates the slot at first sight and otherwise finds the old one, so a playlist read again
    // keeps its slot under the same id.
    PlaylistSlot& slot = playlistSlots_[playlist->id];
    if (slot.playlist != nullptr) continue;  // a repeated id is not listed twice
    slot.playlist = playlist;
  }
  // Frees the previous database, which is possible only now that no track or playlist slot points
  // into it. `db` must not be null, as its lists were read above.
  db_ = std::move(db);
  ++generation_;
}

// Null is allowed and leaves no photo bound. Track slots keep their tracks, so this may run before
// or after Bind.
void TrackIndex::BindPhotos(PhotoDbPtr photos) {
  for (TrackSlot& slot : slots_) slot.photo = nullptr;
  keyOfArtwork_.clear();
  if (photos) {
    for (GList* item = photos->photos; item != nullptr; item = item->next) {
      auto* artwork = static_cast<Itdb_Artwork*>(item->data);
      std::uint32_t key = 0;
      auto found = keyOfPhotoId_.find(artwork->id);
      // An id of 0 identifies nothing. The test for a null photo keeps a second photo with the
      // same id from taking over the key of the first.
      if (artwork->id != 0 && found != keyOfPhotoId_.end() && slots_[found->second - 1].photo == nullptr)
        key = found->second;
      if (key == 0) key = NewKey(kIPodKindPhoto);
      slots_[key - 1].photo = artwork;
      // Artwork records are looked up by address, which holds only while this database is loaded;
      // hence the clearing at the start.
      keyOfArtwork_[artwork] = key;
      if (artwork->id != 0) keyOfPhotoId_[artwork->id] = key;
    }
  }
  photos_ = std::move(photos);
  ++generation_;
}

void TrackIndex::RememberPhotoIds() {
  // Starting afresh from the bound photos drops the ids of removed ones, so a later photo given
  // such an id does not inherit an old key.
  keyOfPhotoId_.clear();
  for (const auto& [artwork, key] : keyOfArtwork_)
    if (artwork->id != 0) keyOfPhotoId_[artwork->id] = key;
}

std::uint32_t TrackIndex::FileCount() const {
  std::uint32_t count = 0;
  for (const TrackSlot& slot : slots_)
    if (slot.track != nullptr || slot.photo != nullptr) ++count;
  return count;
}

// Photos and tracks that have gone add nothing, even when their kind is asked for.
std::uint64_t TrackIndex::BytesOfKinds(std::initializer_list<std::uint32_t> kinds) const {
  std::uint64_t total = 0;
  for (const TrackSlot& slot : slots_)
    if (slot.track != nullptr && std::find(kinds.begin(), kinds.end(), slot.kind) != kinds.end())
      total += slot.track->size;
  return total;
}

// ---- lists ----

bool TrackIndex::IsListed(std::uint32_t kind) const {
  return std::find(categories_.begin(), categories_.end(), kind) != categories_.end();
}

TrackIndex::PlaylistSlot* TrackIndex::PlaylistSlotOf(std::uint64_t id) {
  auto found = playlistSlots_.find(id);
  return found != playlistSlots_.end() ? &found->second : nullptr;
}

Itdb_Playlist* TrackIndex::Playlist(std::uint64_t id) const {
  auto found = playlistSlots_.find(id);
  return found != playlistSlots_.end() ? found->second.playlist : nullptr;
}

void TrackIndex::RebuildLists(const CategoryRules& rules) {
  categories_.clear();
  playlists_.clear();
  // Without a database both lists stay empty, music included.
  if (!db_) return;
  // Indexed by kind; a kind of 8 or more is ignored here, as it is in Keys.
  std::array<bool, 8> present{};
  for (const TrackSlot& slot : slots_)
    if (slot.track != nullptr && slot.kind < present.size()) present[slot.kind] = true;
  categories_.push_back(kIPodKindMusic);
  if (rules.video || present[kIPodKindVideo]) categories_.push_back(kIPodKindVideo);
  if (rules.photos) categories_.push_back(kIPodKindPhoto);
  if (rules.ringtones || present[kIPodKindRingtone]) categories_.push_back(kIPodKindRingtone);
  if (present[kIPodKindEPub]) categories_.push_back(kIPodKindEPub);
  if (present[kIPodKindPdf]) categories_.push_back(kIPodKindPdf);
  for (GList* item = db_->playlists; item != nullptr; item = item->next) {
    auto* playlist = static_cast<Itdb_Playlist*>(item->data);
    if (itdb_playlist_is_mpl(playlist)) continue;
    auto found = playlistSlots_.find(playlist->id);
    // Of playlists that share an id only the one bound to the slot is listed, so every listed id
    // leads to one playlist.
    if (found != playlistSlots_.end() && found->second.playlist == playlist)
      playlists_.push_back(playlist->id);
  }
}

// The reference points to storage owned by the index: a later call may rebuild the same list in
// place, so it should not be kept across changes.
const TrackIndex::ListKeys& TrackIndex::Keys(std::uint32_t kind, std::uint64_t playlistId) {
  ListKeys* list = nullptr;
  if (kind == kIPodKindPlaylist) {
    if (PlaylistSlot* slot = PlaylistSlotOf(playlistId)) list = &slot->list;
  } else if (kind < categoryKeys_.size()) {
    list = &categoryKeys_[kind];
  }
  if (list == nullptr) {
    // Emptied each time, so an unknown kind or playlist id reads as a list without entries, and no
    // slot is made for it.
    none_ = ListKeys{};
    return none_;
  }
  Rebuild(*list, kind, playlistId);
  return *list;
}

void TrackIndex::Rebuild(ListKeys& list, std::uint32_t kind, std::uint64_t playlistId) {
  // generation_ starts at 1 and builtGeneration at 0, so a list never built does not pass as
  // current.
  if (list.builtGeneration == generation_) return;
  list.keys.clear();
  list.members.clear();
  if (db_) {
    if (kind == kIPodKindPlaylist) {
      Itdb_Playlist* playlist = Playlist(playlistId);
      if (playlist != nullptr) {
        list.keys.reserve(g_list_length(playlist->members));
        // Members lie anywhere in memory: their keys and slots are fetched a few ahead.
        constexpr int kAhead = 8;
        GList* far = playlist->members;
        GList* near = playlist->members;
        // Puts `far` 16 members ahead and `near` 8 ahead, or less in a short list. The userdata
        // that `far` requests has time to arrive before `near` reads the key in it to request the
        // slot.
        for (int i = 0; i < 2 * kAhead && far != nullptr; ++i) {
          __builtin_prefetch(&static_cast<Itdb_Track*>(far->data)->userdata);
          far = far->next;
          if (i >= kAhead) near = near->next;
        }
        for (GList* item = playlist->members; item != nullptr; item = item->next) {
          if (far != nullptr) {
            __builtin_prefetch(&static_cast<Itdb_Track*>(far->data)->userdata);
            far = far->next;
          }
          if (near != nullptr) {
            const std::uint32_t ahead = KeyOfTrack(static_cast<Itdb_Track*>(near->data));
            if (ahead != 0 && ahead <= slots_.size()) __builtin_prefetch(&slots_[ahead - 1]);
            near = near->next;
          }
          auto* track = static_cast<Itdb_Track*>(item->data);
          std::uint32_t key = KeyOfTrack(track);
          // Keeps only members whose slot points back at them; a track not keyed yet is left out.
          // A track that the playlist holds twice appears twice.
          if (Slot(key) != nullptr && slots_[key - 1].track == track) list.keys.push_back(key);
        }
        // One entry more than there are slots, so that a key is the index itself; entry 0 stays
        // false. For a category, or a playlist that has gone, members stays empty.
        list.members.assign(slots_.size() + 1, false);
        for (std::uint32_t key : list.keys) list.members[key] = true;
      }
    } else if (kind == kIPodKindPhoto) {
      if (photos_) {
        for (GList* item = photos_->photos; item != nullptr; item = item->next) {
          // Walking the database's own list gives the photos in its order, which the unordered map
          // alone would not.
          auto found = keyOfArtwork_.find(static_cast<Itdb_Artwork*>(item->data));
          if (found != keyOfArtwork_.end()) list.keys.push_back(found->second);
        }
      }
    } else {
      for (std::uint32_t key : trackOrder_) {
        const TrackSlot& slot = slots_[key - 1];
        // trackOrder_ keeps the keys of removed tracks until the next Bind, so they are passed
        // over here.
        if (slot.track != nullptr && slot.kind == kind) list.keys.push_back(key);
      }
    }
  }
  // Recorded even when the list came out empty, so that an empty list is not built again on each
  // call.
  list.builtGeneration = generation_;
}

// Lists are read by index, each track's fields in separate calls, each under the owner's lock;
// the lock's atomic operations keep the processor from overlapping the memory reads of one
// track with the next, so that every read of a track not in the cache waits in full. Tracks
// further down the list are fetched ahead in stages: their slot, then their record, then their
// texts.
void TrackIndex::PrefetchAhead(const ListKeys& list, std::uint32_t index) const {
  constexpr std::size_t kStep = 16;
  const std::vector<std::uint32_t>& keys = list.keys;
  auto slotAt = [&](std::size_t ahead) -> const TrackSlot* {
    const std::size_t at = index + ahead;
    // A key of 0 would wrap to the largest 32-bit number here and fail the range test.
    return at < keys.size() && keys[at] - 1 < slots_.size() ? &slots_[keys[at] - 1] : nullptr;
  };
  // Reading entry 100 requests the slot of entry 148, the record of 132 and the texts of 116. Each
  // stage reads what an earlier call requested 16 entries before, so a list read in order seldom
  // waits.
  if (const TrackSlot* slot = slotAt(3 * kStep)) __builtin_prefetch(slot);
  if (const TrackSlot* slot = slotAt(2 * kStep); slot && slot->track) {
    __builtin_prefetch(slot->track);
    __builtin_prefetch(&slot->track->size);
  }
  if (const TrackSlot* slot = slotAt(kStep); slot && slot->track) {
    for (const char* text : {slot->track->title, slot->track->album, slot->track->artist, slot->track->genre})
      if (text) __builtin_prefetch(text);
  }
}

// ---- changes ----

std::optional<std::uint64_t> TrackIndex::CreatePlaylist(const std::string& name) {
  // The id is settled before the playlist joins the database. Ids of deleted playlists still have
  // slots and count as taken, so a new playlist never inherits one. A database has to be bound.
  Itdb_Playlist* playlist = itdb_playlist_new(name.c_str(), FALSE);
  if (playlist == nullptr) return std::nullopt;
  while (playlist->id == 0 || playlistSlots_.count(playlist->id) != 0) playlist->id = RandomId();
  itdb_playlist_add(db_.get(), playlist, -1);
  playlistSlots_[playlist->id].playlist = playlist;
  ++generation_;
  return playlist->id;
}

std::uint8_t TrackIndex::RenamePlaylist(std::uint64_t id, const std::string& name) {
  Itdb_Playlist* playlist = Playlist(id);
  if (playlist == nullptr) return kIPodBadArgument;
  // libgpod releases the name with g_free, so the new one has to come from g_strdup.
  g_free(playlist->name);
  playlist->name = g_strdup(name.c_str());
  ++generation_;
  return kIPodOk;
}

std::uint8_t TrackIndex::DeletePlaylist(std::uint64_t id) {
  PlaylistSlot* slot = PlaylistSlotOf(id);
  Itdb_Playlist* playlist = slot != nullptr ? slot->playlist : nullptr;
  if (playlist == nullptr || itdb_playlist_is_mpl(playlist)) return kIPodBadArgument;
  // Frees the playlist but not its tracks, so the slot's pointer has to be cleared. The slot
  // itself stays and can be bound again if a rollback brings the playlist back.
  itdb_playlist_remove(playlist);
  slot->playlist = nullptr;
  ++generation_;
  return kIPodOk;
}

std::uint8_t TrackIndex::AddToPlaylist(std::uint64_t id, std::uint32_t key) {
  PlaylistSlot* list = PlaylistSlotOf(id);
  Itdb_Playlist* playlist = list != nullptr ? list->playlist : nullptr;
  TrackSlot* slot = Slot(key);
  if (playlist == nullptr || slot == nullptr || slot->track == nullptr) return kIPodBadArgument;
  // A job adds thousands of tracks one by one: looking for each in the list and walking to
  // its end every time would take time growing with the square of the count.
  if (list->memberGeneration != generation_) {
    list->memberSet.clear();
    list->lastMember = nullptr;
    for (GList* item = playlist->members; item != nullptr; item = item->next) {
      list->memberSet.insert(static_cast<const Itdb_Track*>(item->data));
      list->lastMember = item;
    }
  }
  // The insert both tests and records membership. A track already there changes nothing, so the
  // generation stays and no list is rebuilt.
  if (!list->memberSet.insert(slot->track).second) {  // already there
    list->memberGeneration = generation_;
    return kIPodOk;
  }
  // libgpod's own append, shown only the list's last node so that it need not walk there;
  // the list it leaves is the one a plain append leaves.
  GList* head = playlist->members;
  // With members A, B, C, the playlist is shown as starting at C, the append links D behind it,
  // and the next line but one puts A back as the head. In an empty list there is no last node, and
  // the head that libgpod sets is kept.
  if (list->lastMember != nullptr) playlist->members = list->lastMember;
  itdb_playlist_add_track(playlist, slot->track, -1);
  if (head != nullptr) playlist->members = head;
  list->lastMember = list->lastMember != nullptr ? list->lastMember->next : playlist->members;
  ++generation_;
  // Set to the raised number because the set and last node already include this track; without it
  // the next add would walk the whole list again.
  list->memberGeneration = generation_;
  return kIPodOk;
}

std::uint8_t TrackIndex::RemoveFromPlaylist(std::uint64_t id, std::uint32_t key) {
  Itdb_Playlist* playlist = Playlist(id);
  TrackSlot* slot = Slot(key);
  if (playlist == nullptr || slot == nullptr || slot->track == nullptr ||
      !itdb_playlist_contains_track(playlist, slot->track))
    return kIPodBadArgument;
  // A playlist may hold the same track more than once, and each call takes out one entry.
  while (itdb_playlist_contains_track(playlist, slot->track))
    itdb_playlist_remove_track(playlist, slot->track);
  ++generation_;
  return kIPodOk;
}

void TrackIndex::RemoveTrack(std::uint32_t key) {
  TrackSlot* slot = Slot(key);
  if (slot == nullptr || slot->track == nullptr) return;
  Itdb_Track* track = slot->track;
  // The master list is among these. Every reference has to go before the track is freed below, or
  // a playlist would keep a dangling pointer.
  for (GList* item = db_->playlists; item != nullptr; item = item->next) {
    auto* playlist = static_cast<Itdb_Playlist*>(item->data);
    while (itdb_playlist_contains_track(playlist, track)) itdb_playlist_remove_track(playlist, track);
  }
  itdb_track_remove(track);
  // The slot keeps its dbid, through which Bind returns the key if a rollback restores the track.
  slot->track = nullptr;
  ++generation_;
}

void TrackIndex::RemovePhoto(std::uint32_t key) {
  TrackSlot* slot = Slot(key);
  if (slot == nullptr || slot->photo == nullptr || !photos_) return;
  // Erased first, because the map is keyed by the artwork's address and the next call frees the
  // artwork.
  keyOfArtwork_.erase(slot->photo);
  itdb_photodb_remove_photo(photos_.get(), nullptr, slot->photo);
  slot->photo = nullptr;
  ++generation_;
}

// Gives no key and leaves the generation alone: until KeyTrack the track has no slot and appears
// in no list built here.
void TrackIndex::InsertTrack(Itdb_Track* track) {
  itdb_track_add(db_.get(), track, -1);
  Itdb_Playlist* master = itdb_playlist_mpl(db_.get());
  if (master != nullptr) itdb_playlist_add_track(master, track, -1);
}

// Undoes InsertTrack and frees the track, so the caller must not use it afterwards. It is meant
// for a track without a key, since no slot is cleared.
void TrackIndex::WithdrawTrack(Itdb_Track* track) {
  Itdb_Playlist* master = itdb_playlist_mpl(db_.get());
  if (master != nullptr) itdb_playlist_remove_track(master, track);
  itdb_track_remove(track);
}

std::uint32_t TrackIndex::KeyTrack(Itdb_Track* track, std::uint32_t kind, Itdb_Playlist* playlist) {
  // Added without AddToPlaylist's check for duplicates; the raised generation below makes that
  // method's stored set and last node out of date.
  if (playlist != nullptr) itdb_playlist_add_track(playlist, track, -1);
  std::uint32_t key = NewKey(kind);
  slots_[key - 1].track = track;
  SetKeyOfTrack(track, key);
  // Bind finds the key again through this id, so it is read after the track has joined the
  // database. With 0 the track would get a new key at the next bind.
  slots_[key - 1].dbid = track->dbid;
  trackOrder_.push_back(key);
  ++generation_;
  return key;
}

// The photo's id is not recorded yet; RememberPhotoIds picks it up through keyOfArtwork_ after the
// write.
std::uint32_t TrackIndex::AddPhoto(Itdb_Artwork* artwork) {
  std::uint32_t key = NewKey(kIPodKindPhoto);
  slots_[key - 1].photo = artwork;
  keyOfArtwork_[artwork] = key;
  ++generation_;
  return key;
}

}  // namespace trackvault
