// The keys, lists and playlists of a database held in memory: no device folder, no file.
#include "outside/trackvault/track_index.h"

#include <gpod/itdb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plug/track_vault.h"

namespace {

using trackvault::CategoryRules;
using trackvault::ItdbPtr;
using trackvault::PhotoDbPtr;
using trackvault::TrackIndex;

struct TrackSpec {
  std::uint64_t dbid;
  guint32 mediatype = ITDB_MEDIATYPE_AUDIO;
};

// A database as libgpod reads one: a master list holding every track, then the tracks.
ItdbPtr Database(const std::vector<TrackSpec>& tracks) {
  ItdbPtr db(itdb_new());
  Itdb_Playlist* master = itdb_playlist_new("Test iPod", FALSE);
  itdb_playlist_set_mpl(master);
  itdb_playlist_add(db.get(), master, -1);
  for (const TrackSpec& spec : tracks) {
    Itdb_Track* track = itdb_track_new();
    track->dbid = spec.dbid;
    track->mediatype = spec.mediatype;
    track->size = 1000;
    track->title = g_strdup(("Track " + std::to_string(spec.dbid)).c_str());
    itdb_track_add(db.get(), track, -1);
    itdb_playlist_add_track(master, track, -1);
  }
  return db;
}

Itdb_Track* TrackOf(Itdb_iTunesDB* db, std::uint64_t dbid) {
  for (GList* item = db->tracks; item != nullptr; item = item->next)
    if (static_cast<Itdb_Track*>(item->data)->dbid == dbid) return static_cast<Itdb_Track*>(item->data);
  return nullptr;
}

// A playlist of the tracks of `dbids`, in that order, with its own id.
Itdb_Playlist* AddPlaylist(Itdb_iTunesDB* db, std::uint64_t id, const std::vector<std::uint64_t>& dbids) {
  Itdb_Playlist* playlist = itdb_playlist_new(("List " + std::to_string(id)).c_str(), FALSE);
  itdb_playlist_add(db, playlist, -1);
  playlist->id = id;
  for (std::uint64_t dbid : dbids) itdb_playlist_add_track(playlist, TrackOf(db, dbid), -1);
  return playlist;
}

std::uint32_t KeyOf(const TrackIndex& index, std::uint64_t dbid) {
  for (std::uint32_t key = 1; index.Slot(key) != nullptr; ++key)
    if (index.Slot(key)->track != nullptr && index.Slot(key)->track->dbid == dbid) return key;
  return 0;
}

std::vector<std::uint32_t> Music(TrackIndex& index) { return index.Keys(kIPodKindMusic, 0).keys; }

std::vector<std::uint64_t> DbidsOfList(TrackIndex& index, std::uint64_t playlistId) {
  std::vector<std::uint64_t> dbids;
  for (std::uint32_t key : index.Keys(kIPodKindPlaylist, playlistId).keys)
    dbids.push_back(index.Slot(key)->track->dbid);
  return dbids;
}

TEST(TrackIndexTest, KeysStayWithTheirTracksAcrossRebinding) {
  TrackIndex index;
  index.Bind(Database({{11}, {12}, {13}}));
  index.RebuildLists({});
  ASSERT_EQ(Music(index), (std::vector<std::uint32_t>{1, 2, 3}));

  // Read again in another order, with a new track: the old tracks keep their keys, the new one
  // gets the next, and the list follows the database's order.
  index.Bind(Database({{13}, {14}, {11}, {12}}));
  index.RebuildLists({});
  EXPECT_EQ(KeyOf(index, 11), 1u);
  EXPECT_EQ(KeyOf(index, 12), 2u);
  EXPECT_EQ(KeyOf(index, 13), 3u);
  EXPECT_EQ(KeyOf(index, 14), 4u);
  EXPECT_EQ(Music(index), (std::vector<std::uint32_t>{3, 4, 1, 2}));
  EXPECT_EQ(index.FileCount(), 4u);
}

TEST(TrackIndexTest, AGoneTrackKeepsItsKeyAndComesBackUnderIt) {
  TrackIndex index;
  index.Bind(Database({{21}, {22}, {23}}));
  index.RebuildLists({});
  const std::uint64_t generation = index.generation();

  // Removed (a batch that was then rolled back, or another program's change).
  index.Bind(Database({{21}, {23}}));
  index.RebuildLists({});
  EXPECT_GT(index.generation(), generation);
  ASSERT_NE(index.Slot(2), nullptr);
  EXPECT_EQ(index.Slot(2)->track, nullptr);
  EXPECT_EQ(index.Slot(2)->dbid, 22u);
  EXPECT_EQ(Music(index), (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(index.FileCount(), 2u);
  EXPECT_EQ(index.BytesOfKinds({kIPodKindMusic}), 2000u);

  index.Bind(Database({{22}, {21}, {23}}));
  index.RebuildLists({});
  EXPECT_EQ(KeyOf(index, 22), 2u);
  EXPECT_EQ(index.Slot(4), nullptr) << "no key was made for a track seen before";

  // Dropping the database leaves every key, bound to nothing, and lists nothing.
  index.Unbind();
  EXPECT_EQ(index.db(), nullptr);
  EXPECT_TRUE(index.categories().empty());
  EXPECT_TRUE(Music(index).empty());
  ASSERT_NE(index.Slot(3), nullptr);
  EXPECT_EQ(index.Slot(3)->track, nullptr);
  index.Bind(Database({{23}}));
  EXPECT_EQ(KeyOf(index, 23), 3u);
}

TEST(TrackIndexTest, TracksWithoutOrWithARepeatedIdGetKeysOfTheirOwn) {
  TrackIndex index;
  index.Bind(Database({{0}, {31}, {31}, {0}}));
  index.RebuildLists({});
  const std::vector<std::uint32_t> keys = Music(index);
  ASSERT_EQ(keys.size(), 4u);
  for (std::size_t i = 0; i < keys.size(); ++i)
    for (std::size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]) << i << " and " << j;
  // A track without an id is not found again by it: it gets a new key at each reading.
  index.Bind(Database({{0}}));
  EXPECT_EQ(Music(index), (std::vector<std::uint32_t>{5}));
}

TEST(TrackIndexTest, TracksSharingAnIdKeepTheirKeysAcrossRebinding) {
  TrackIndex index;
  index.Bind(Database({{41}, {31}, {31}, {31}}));
  index.RebuildLists({});
  ASSERT_EQ(Music(index), (std::vector<std::uint32_t>{1, 2, 3, 4}));
  // Read again as after a commit: a row holding a key still reaches the same track, and no key
  // is made for tracks seen before.
  for (int reading = 0; reading < 3; ++reading) {
    index.Bind(Database({{41}, {31}, {31}, {31}}));
    index.RebuildLists({});
    EXPECT_EQ(Music(index), (std::vector<std::uint32_t>{1, 2, 3, 4})) << "reading " << reading;
    EXPECT_EQ(index.Slot(5), nullptr) << "reading " << reading;
  }
  // One of them gone: the others keep theirs.
  index.Bind(Database({{41}, {31}, {31}}));
  index.RebuildLists({});
  EXPECT_EQ(Music(index), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(TrackIndexTest, CategoriesAppearWithTheDeviceAndItsTracks) {
  struct Case {
    const char* name;
    std::vector<TrackSpec> tracks;
    CategoryRules rules;
    std::vector<std::uint32_t> categories;
  };
  const Case cases[] = {
      {"music only", {{1}}, {}, {kIPodKindMusic}},
      {"an empty database", {}, {}, {kIPodKindMusic}},
      {"a video player", {{1}}, {true, false, false}, {kIPodKindMusic, kIPodKindVideo}},
      {"a video on a device that plays none",
       {{1}, {2, ITDB_MEDIATYPE_MOVIE}},
       {},
       {kIPodKindMusic, kIPodKindVideo}},
      {"photos", {}, {false, true, false}, {kIPodKindMusic, kIPodKindPhoto}},
      {"an iOS device", {}, {false, false, true}, {kIPodKindMusic, kIPodKindRingtone}},
      {"a ringtone", {{1, ITDB_MEDIATYPE_RINGTONE}}, {}, {kIPodKindMusic, kIPodKindRingtone}},
      {"books",
       {{1, ITDB_MEDIATYPE_PDF_BOOK}, {2, ITDB_MEDIATYPE_EPUB_BOOK}},
       {},
       {kIPodKindMusic, kIPodKindEPub, kIPodKindPdf}},
      {"everything",
       {{1, ITDB_MEDIATYPE_PDF_BOOK}, {2, ITDB_MEDIATYPE_EPUB_BOOK}, {3, ITDB_MEDIATYPE_MOVIE}},
       {true, true, true},
       {kIPodKindMusic, kIPodKindVideo, kIPodKindPhoto, kIPodKindRingtone, kIPodKindEPub, kIPodKindPdf}},
  };
  for (const Case& c : cases) {
    TrackIndex index;
    index.Bind(Database(c.tracks));
    index.RebuildLists(c.rules);
    EXPECT_EQ(index.categories(), c.categories) << c.name;
    for (std::uint32_t kind : c.categories) EXPECT_TRUE(index.IsListed(kind)) << c.name << ", kind " << kind;
  }
}

TEST(TrackIndexTest, ANewTrackGetsItsKeyOnlyOnceItsFileIsCopied) {
  TrackIndex index;
  ItdbPtr db = Database({{41}});
  AddPlaylist(db.get(), 400, {41});
  index.Bind(std::move(db));
  index.RebuildLists({});
  ASSERT_FALSE(index.IsListed(kIPodKindVideo));

  // Its copy failed: it leaves the database and the master list again, under no key.
  Itdb_Track* failed = itdb_track_new();
  failed->dbid = 42;
  index.InsertTrack(failed);
  EXPECT_EQ(g_list_length(index.db()->tracks), 2u);
  EXPECT_EQ(KeyOf(index, 42), 0u);
  index.WithdrawTrack(failed);
  EXPECT_EQ(g_list_length(index.db()->tracks), 1u);
  EXPECT_EQ(g_list_length(itdb_playlist_mpl(index.db())->members), 1u);

  Itdb_Track* video = itdb_track_new();
  video->dbid = 43;
  video->mediatype = ITDB_MEDIATYPE_MOVIE;
  index.InsertTrack(video);
  EXPECT_EQ(index.KeyTrack(video, kIPodKindVideo, index.Playlist(400)), 2u);
  EXPECT_EQ(g_list_length(itdb_playlist_mpl(index.db())->members), 2u);
  EXPECT_EQ(DbidsOfList(index, 400), (std::vector<std::uint64_t>{41, 43}));
  EXPECT_EQ(index.Keys(kIPodKindVideo, 0).keys, (std::vector<std::uint32_t>{2}));
  EXPECT_FALSE(index.IsListed(kIPodKindVideo)) << "the lists change only when rebuilt";
  index.RebuildLists({});
  EXPECT_TRUE(index.IsListed(kIPodKindVideo));
  // Written and read back, it keeps its key by its id.
  index.Bind(Database({{43, ITDB_MEDIATYPE_MOVIE}, {41}}));
  EXPECT_EQ(KeyOf(index, 43), 2u);
}

TEST(TrackIndexTest, PlaylistsHoldEachTrackOnceInTheOrderAdded) {
  TrackIndex index;
  ItdbPtr db = Database({{51}, {52}, {53}, {54}});
  AddPlaylist(db.get(), 500, {51});
  AddPlaylist(db.get(), 500, {52});  // a repeated id is listed once
  AddPlaylist(db.get(), 600, {});
  index.Bind(std::move(db));
  index.RebuildLists({});
  EXPECT_EQ(index.playlists(), (std::vector<std::uint64_t>{500, 600})) << "the master list is no playlist";
  EXPECT_EQ(DbidsOfList(index, 500), (std::vector<std::uint64_t>{51}));
  const std::uint32_t k51 = KeyOf(index, 51), k52 = KeyOf(index, 52), k53 = KeyOf(index, 53),
                      k54 = KeyOf(index, 54);

  // Added one by one, as a job adds them, with repeats that change nothing; removals and
  // adds in between keep the list the one that plain appends leave.
  struct Step {
    const char* name;
    bool add;
    std::uint32_t key;
    std::uint8_t result;
    std::vector<std::uint64_t> members;
  };
  const Step steps[] = {
      {"add 52", true, k52, kIPodOk, {52}},
      {"add 51", true, k51, kIPodOk, {52, 51}},
      {"add 52 again", true, k52, kIPodOk, {52, 51}},
      {"add 53", true, k53, kIPodOk, {52, 51, 53}},
      {"remove 51", false, k51, kIPodOk, {52, 53}},
      {"remove 51 again", false, k51, kIPodBadArgument, {52, 53}},
      {"add 51 after the removal", true, k51, kIPodOk, {52, 53, 51}},
      {"add 54", true, k54, kIPodOk, {52, 53, 51, 54}},
      {"remove the last", false, k54, kIPodOk, {52, 53, 51}},
      {"add 54 after the last went", true, k54, kIPodOk, {52, 53, 51, 54}},
      {"add a key never given", true, 99, kIPodBadArgument, {52, 53, 51, 54}},
  };
  for (const Step& step : steps) {
    const std::uint64_t before = index.generation();
    const std::uint8_t result =
        step.add ? index.AddToPlaylist(600, step.key) : index.RemoveFromPlaylist(600, step.key);
    EXPECT_EQ(result, step.result) << step.name;
    EXPECT_EQ(DbidsOfList(index, 600), step.members) << step.name;
    std::vector<std::uint64_t> inDatabase;
    for (GList* item = index.Playlist(600)->members; item != nullptr; item = item->next)
      inDatabase.push_back(static_cast<Itdb_Track*>(item->data)->dbid);
    EXPECT_EQ(inDatabase, step.members) << step.name;
    const std::vector<bool>& members = index.Keys(kIPodKindPlaylist, 600).members;
    for (std::uint32_t key : {k51, k52, k53, k54}) {
      const bool member =
          std::find(step.members.begin(), step.members.end(), index.Slot(key)->dbid) != step.members.end();
      EXPECT_EQ(key < members.size() && members[key], member) << step.name << ", key " << key;
    }
    if (step.result != kIPodOk) {
      EXPECT_EQ(index.generation(), before) << step.name;
    }
  }
  EXPECT_EQ(index.AddToPlaylist(700, k51), kIPodBadArgument) << "a playlist that is not there";

  // A track that goes leaves every playlist, and can be added to none.
  index.RemoveTrack(k53);
  EXPECT_EQ(DbidsOfList(index, 600), (std::vector<std::uint64_t>{52, 51, 54}));
  EXPECT_EQ(index.AddToPlaylist(600, k53), kIPodBadArgument);
  EXPECT_EQ(index.AddToPlaylist(500, k54), kIPodOk);
  EXPECT_EQ(DbidsOfList(index, 500), (std::vector<std::uint64_t>{51, 54}));
}

TEST(TrackIndexTest, PlaylistsAreCreatedRenamedAndDeletedByTheirIds) {
  TrackIndex index;
  ItdbPtr db = Database({{61}});
  AddPlaylist(db.get(), 610, {61});
  index.Bind(std::move(db));
  index.RebuildLists({});

  const std::optional<std::uint64_t> created = index.CreatePlaylist("New list");
  ASSERT_TRUE(created.has_value());
  EXPECT_NE(*created, 0u);
  EXPECT_NE(*created, 610u);
  index.RebuildLists({});
  EXPECT_EQ(index.playlists(), (std::vector<std::uint64_t>{610, *created}));
  EXPECT_EQ(index.RenamePlaylist(*created, "Renamed"), kIPodOk);
  EXPECT_STREQ(index.Playlist(*created)->name, "Renamed");
  EXPECT_TRUE(index.Keys(kIPodKindPlaylist, *created).keys.empty());

  EXPECT_EQ(index.DeletePlaylist(610), kIPodOk);
  EXPECT_EQ(index.Playlist(610), nullptr);
  EXPECT_TRUE(index.Keys(kIPodKindPlaylist, 610).keys.empty());
  index.RebuildLists({});
  EXPECT_EQ(index.playlists(), (std::vector<std::uint64_t>{*created}));
  EXPECT_EQ(index.DeletePlaylist(610), kIPodBadArgument);
  EXPECT_EQ(index.RenamePlaylist(610, "Gone"), kIPodBadArgument);
  EXPECT_EQ(index.RemoveFromPlaylist(610, 1), kIPodBadArgument);
  EXPECT_EQ(index.DeletePlaylist(12345), kIPodBadArgument);

  // The database read again (a rollback) brings the deleted playlist back under its id.
  ItdbPtr again = Database({{61}});
  AddPlaylist(again.get(), 610, {61});
  index.Bind(std::move(again));
  index.RebuildLists({});
  EXPECT_EQ(index.playlists(), (std::vector<std::uint64_t>{610}));
  EXPECT_EQ(index.Playlist(*created), nullptr);
  EXPECT_EQ(DbidsOfList(index, 610), (std::vector<std::uint64_t>{61}));
}

// A photo database in memory, its photos with the ids given (0: none yet).
PhotoDbPtr Photos(const std::vector<guint32>& ids) {
  PhotoDbPtr photos(itdb_photodb_create(nullptr));
  for (guint32 id : ids) {
    Itdb_Artwork* artwork = itdb_artwork_new();
    artwork->id = id;
    artwork->artwork_size = 100;
    photos->photos = g_list_append(photos->photos, artwork);
  }
  return photos;
}

Itdb_Artwork* PhotoOf(Itdb_PhotoDB* photos, guint32 id) {
  for (GList* item = photos->photos; item != nullptr; item = item->next)
    if (static_cast<Itdb_Artwork*>(item->data)->id == id) return static_cast<Itdb_Artwork*>(item->data);
  return nullptr;
}

TEST(TrackIndexTest, PhotosKeepTheirKeysByTheirIds) {
  const CategoryRules photosShown{false, true, false};
  TrackIndex index;
  index.Bind(Database({{71}}));
  index.BindPhotos(Photos({7, 8}));
  index.RebuildLists(photosShown);
  EXPECT_EQ(index.categories(), (std::vector<std::uint32_t>{kIPodKindMusic, kIPodKindPhoto}));
  EXPECT_EQ(index.Keys(kIPodKindPhoto, 0).keys, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(index.Keys(kIPodKindMusic, 0).keys, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(index.FileCount(), 3u);

  index.BindPhotos(Photos({8, 7}));
  EXPECT_EQ(index.Keys(kIPodKindPhoto, 0).keys, (std::vector<std::uint32_t>{3, 2}));

  // A new photo has no id until its database is written; then its id finds its key again.
  Itdb_Artwork* added = itdb_artwork_new();
  index.photos()->photos = g_list_append(index.photos()->photos, added);
  const std::uint32_t key = index.AddPhoto(added);
  EXPECT_EQ(key, 4u);
  EXPECT_EQ(index.Keys(kIPodKindPhoto, 0).keys, (std::vector<std::uint32_t>{3, 2, 4}));
  added->id = 9;
  index.RememberPhotoIds();
  index.BindPhotos(Photos({9, 7, 8}));
  EXPECT_EQ(index.Keys(kIPodKindPhoto, 0).keys, (std::vector<std::uint32_t>{4, 2, 3}));

  index.RemovePhoto(2);
  EXPECT_EQ(index.Slot(2)->photo, nullptr);
  EXPECT_EQ(PhotoOf(index.photos(), 7), nullptr);
  EXPECT_EQ(index.Keys(kIPodKindPhoto, 0).keys, (std::vector<std::uint32_t>{4, 3}));
  EXPECT_EQ(index.FileCount(), 3u);
  // A photo without an id gets a key of its own at each reading.
  index.BindPhotos(Photos({0, 8}));
  EXPECT_EQ(index.Keys(kIPodKindPhoto, 0).keys, (std::vector<std::uint32_t>{5, 3}));
}

}  // namespace
