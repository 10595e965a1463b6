// Loads an iPod database of many tracks and walks every list and track through TrackVault's
// interfaces, against libgpod's own parse and walk of the same database; builds the main
// window's rows of the Music list and its filter lists through TrackVault, against the same
// built by a plain walk of libgpod's track list; adds every track to a playlist in one batch,
// against libgpod adding them one at a time, and checks that both write the same database;
// then times a batch that adds files and commits, against libgpod adding and writing the same
// files itself.
//
//   trackvault_bench [--tracks 20000] [--playlists 20] [--adds 100] [--runs 11]

#include <gpod/itdb.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "courier/shell/filter_chain.h"
#include "courier/shell/track_rows.h"
#include "outside/trackvault/vault_device.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "plug/track_vault.h"
#include "ui/virtual_string_tree.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of this thread: on a machine shared with other work it tells the cost of the
// work itself, where the wall clock tells mostly how busy the machine was.
double CpuSeconds(const std::function<void()>& work) {
  timespec start, end;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  work();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
  return static_cast<double>(end.tv_sec - start.tv_sec) +
         static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

bool MakeIPod(const std::string& root) {
  mkdir(root.c_str(), 0755);
  GError* error = nullptr;
  bool ok = itdb_init_ipod(root.c_str(), "MA002", "Bench iPod", &error);
  if (error != nullptr) g_error_free(error);
  return ok;
}

// A database of `tracks` tracks (no media files: loading never opens them) in `playlists`
// playlists of a tenth of the tracks each.
bool FillDatabase(const std::string& root, int tracks, int playlists) {
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  if (db == nullptr) return false;
  Itdb_Playlist* master = itdb_playlist_mpl(db);
  std::vector<Itdb_Track*> all;
  for (int i = 0; i < tracks; ++i) {
    Itdb_Track* track = itdb_track_new();
    track->title = g_strdup_printf("Title number %d of the bench", i);
    track->artist = g_strdup_printf("Artist %d", i % 400);
    track->album = g_strdup_printf("Album %d", i % 1500);
    track->genre = g_strdup(i % 3 ? "Rock" : "Jazz");
    track->ipod_path = g_strdup_printf(":iPod_Control:Music:F%02d:T%06d.mp3", i % 20, i);
    track->filetype = g_strdup("MPEG audio file");
    track->mediatype = i % 10 == 9 ? ITDB_MEDIATYPE_MOVIE : ITDB_MEDIATYPE_AUDIO;
    track->size = 4000000 + static_cast<guint32>(i);
    track->tracklen = 200000 + i;
    track->transferred = TRUE;
    itdb_track_add(db, track, -1);
    itdb_playlist_add_track(master, track, -1);
    all.push_back(track);
  }
  for (int p = 0; p < playlists; ++p) {
    Itdb_Playlist* playlist = itdb_playlist_new(("List " + std::to_string(p)).c_str(), FALSE);
    itdb_playlist_add(db, playlist, -1);
    for (int i = p; i < tracks; i += 10)
      itdb_playlist_add_track(playlist, all[static_cast<std::size_t>(i)], -1);
  }
  GError* error = nullptr;
  bool ok = itdb_write(db, &error);
  if (error != nullptr) g_error_free(error);
  itdb_free(db);
  return ok;
}

// libgpod's own: parse, then read every track of every list.
std::uint64_t ReferenceLoadAndWalk(const std::string& root) {
  std::uint64_t sum = 0;
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  if (db == nullptr) return 0;
  auto touch = [&](const Itdb_Track* track) {
    for (const char* text : {track->title, track->album, track->artist, track->genre})
      if (text != nullptr) sum += std::strlen(text);
    sum += track->size + static_cast<std::uint64_t>(track->tracklen);
  };
  for (GList* item = db->tracks; item; item = item->next) touch(static_cast<Itdb_Track*>(item->data));
  for (GList* list = db->playlists; list; list = list->next) {
    auto* playlist = static_cast<Itdb_Playlist*>(list->data);
    if (itdb_playlist_is_mpl(playlist)) continue;
    sum += std::strlen(playlist->name);
    for (GList* item = playlist->members; item; item = item->next)
      touch(static_cast<Itdb_Track*>(item->data));
  }
  itdb_free(db);
  return sum;
}

// Ours: open the device, then walk it as the window does.
std::uint64_t OursLoadAndWalk(const std::string& root) {
  std::uint64_t sum = 0;
  trackvault::VaultDevice device(root, "vfat");
  char16_t buffer[kIPodTextCapacity];
  auto length = [&] {
    std::uint64_t n = 0;
    while (buffer[n]) ++n;
    return n;
  };
  auto walk = [&](IPodContainer* container) {
    if (container == nullptr) return;
    std::uint32_t count = container->GetTrackCount();
    for (std::uint32_t i = 0; i < count; ++i) {
      IPodTrack* track = container->GetTrack(container->GetTrackKey(i));
      if (track == nullptr) continue;
      track->GetTitle(buffer, kIPodTextCapacity);
      sum += length();
      track->GetAlbum(buffer, kIPodTextCapacity);
      sum += length();
      track->GetArtist(buffer, kIPodTextCapacity);
      sum += length();
      track->GetGenre(buffer, kIPodTextCapacity);
      sum += length();
      sum += track->GetSize() + track->GetDuration();
    }
  };
  for (std::uint32_t c = 0; c < device.GetCategoryCount(); ++c)
    walk(device.GetContainer(device.GetCategory(c)->GetId(), true));
  for (std::uint32_t p = 0; p < device.GetPlaylistCount(); ++p) {
    IPodListEntry* entry = device.GetPlaylist(p);
    entry->GetName(buffer, kIPodTextCapacity);
    sum += length();
    walk(device.GetContainer(entry->GetId(), false));
  }
  return sum;
}

// ---- the main window's rows and filter lists ----

bool IsMusic(const Itdb_Track* track) { return track->mediatype == ITDB_MEDIATYPE_AUDIO; }

std::u16string Wide(const char* text) { return platform::Utf8ToUtf16(text != nullptr ? text : ""); }

// The same rows straight from libgpod's list.
std::size_t ReferenceRows(Itdb_iTunesDB* db) {
  std::vector<TrackRow> rows;
  for (GList* item = db->tracks; item; item = item->next) {
    auto* track = static_cast<Itdb_Track*>(item->data);
    if (!IsMusic(track)) continue;
    TrackRow row;
    row.title = Wide(track->title);
    row.time = FormatTrackTime(static_cast<std::uint32_t>(track->tracklen));
    row.size = FormatTrackSize(track->size);
    row.artist = Wide(track->artist);
    row.album = Wide(track->album);
    row.genre = Wide(track->genre);
    rows.push_back(std::move(row));
  }
  return rows.size();
}

// Genres, artists and albums in order of first occurrence, each once without regard to case.
std::size_t ReferenceFilterLists(Itdb_iTunesDB* db) {
  std::vector<std::u16string> lists[3];
  std::unordered_set<std::string> seen[3];
  for (GList* item = db->tracks; item; item = item->next) {
    auto* track = static_cast<Itdb_Track*>(item->data);
    if (!IsMusic(track)) continue;
    const char* texts[3] = {track->genre, track->artist, track->album};
    for (int i = 0; i < 3; ++i) {
      if (texts[i] == nullptr || *texts[i] == 0) continue;
      gchar* folded = g_utf8_casefold(texts[i], -1);
      if (seen[i].insert(folded).second) lists[i].push_back(Wide(texts[i]));
      g_free(folded);
    }
  }
  return lists[0].size() + lists[1].size() + lists[2].size();
}

template <class Work>
double Best(int runs, Work work) {
  double best = 1e30;
  for (int run = 0; run < runs; ++run) best = std::min(best, CpuSeconds(work));
  return best;
}

bool RowsAndFilters(const std::string& root, int tracks, int runs) {
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  trackvault::VaultDevice device(root, "vfat");
  IPodContainer* music = device.GetContainer(kIPodKindMusic, true);
  if (db == nullptr || music == nullptr) return false;
  ui::TVirtualStringTree list;
  InstallTrackRows(list);
  std::size_t referenceRows = 0, ourRows = 0, referenceChoices = 0, ourChoices = 0;
  double referenceSeconds = 0, oursSeconds = 0;
  // Taken in turns, so that a busy machine weighs on both sides alike; the best run counts.
  referenceSeconds = Best(runs, [&] { referenceRows = ReferenceRows(db); });
  oursSeconds = Best(runs, [&] {
    FillTrackList(list, music, {});
    ourRows = list.RootNodeCount();
  });
  std::printf("track_rows_%d processor time, reference: %.1f ms, ours: %.1f ms\n", tracks,
              referenceSeconds * 1000, oursSeconds * 1000);
  std::printf("track_rows_%d ratio: %.3f\n", tracks, oursSeconds / referenceSeconds);
  FilterChain chain;
  referenceSeconds = Best(runs, [&] { referenceChoices = ReferenceFilterLists(db); });
  oursSeconds = Best(runs, [&] {
    chain.SetSource(&device, music);
    ourChoices = chain.Genres().size() + chain.Artists().size() + chain.Albums().size() - 3;
  });
  std::printf("filter_chain_%d processor time, reference: %.1f ms, ours: %.1f ms\n", tracks,
              referenceSeconds * 1000, oursSeconds * 1000);
  std::printf("filter_chain_%d ratio: %.3f\n", tracks, oursSeconds / referenceSeconds);
  itdb_free(db);
  if (referenceRows != ourRows || referenceChoices != ourChoices) {
    std::fprintf(stderr, "rows or filter lists differ: %zu/%zu rows, %zu/%zu choices\n", ourRows,
                 referenceRows, ourChoices, referenceChoices);
    return false;
  }
  return true;
}

// ---- adding every track to a playlist ----

// Every playlist as written: its id, name and members by database id, in order. (libgpod gives
// the album records new random ids at every write, so the files themselves never match.)
std::string PlaylistsAsWritten(const std::string& root) {
  std::string out;
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  if (db == nullptr) return out;
  for (GList* list = db->playlists; list; list = list->next) {
    auto* playlist = static_cast<Itdb_Playlist*>(list->data);
    out += std::to_string(playlist->id) + " " + (playlist->name ? playlist->name : "") + ":";
    for (GList* item = playlist->members; item; item = item->next)
      out += " " + std::to_string(static_cast<Itdb_Track*>(item->data)->dbid);
    out += "\n";
  }
  out += std::to_string(g_list_length(db->tracks)) + " tracks\n";
  itdb_free(db);
  return out;
}

bool PlaylistAdd(const std::string& source, const std::string& folder, int tracks, int runs) {
  const std::string oursRoot = folder + "add-ours/", referenceRoot = folder + "add-reference/";
  double referenceSeconds = 1e30, oursSeconds = 1e30;
  bool same = true;
  for (int run = 0; run < runs; ++run) {
    std::error_code error;
    std::filesystem::remove_all(oursRoot, error);
    std::filesystem::remove_all(referenceRoot, error);
    std::filesystem::copy(source, oursRoot, std::filesystem::copy_options::recursive, error);
    if (error) return false;
    // An empty playlist made by us, the same on both sides.
    {
      trackvault::VaultDevice device(oursRoot, "vfat");
      IPodListEntry* entry = nullptr;
      if (device.CreatePlaylist(u"Everything", &entry, 0) != kIPodOk) return false;
    }
    std::filesystem::copy(oursRoot, referenceRoot, std::filesystem::copy_options::recursive, error);
    if (error) return false;

    // libgpod's own, one track at a time, in the order of our lists: music, then video.
    Itdb_iTunesDB* db = itdb_parse(referenceRoot.c_str(), nullptr);
    if (db == nullptr) return false;
    Itdb_Playlist* everything = itdb_playlist_by_name(db, const_cast<gchar*>("Everything"));
    std::vector<Itdb_Track*> order;
    for (bool music : {true, false})
      for (GList* item = db->tracks; item; item = item->next)
        if (IsMusic(static_cast<Itdb_Track*>(item->data)) == music)
          order.push_back(static_cast<Itdb_Track*>(item->data));
    referenceSeconds = std::min(referenceSeconds, CpuSeconds([&] {
                                  for (Itdb_Track* track : order)
                                    itdb_playlist_add_track(everything, track, -1);
                                }));
    bool written = itdb_write(db, nullptr);
    itdb_free(db);
    if (!written) return false;

    // Ours: the keys of every category, added in one batch as the transfer job does.
    trackvault::VaultDevice device(oursRoot, "vfat");
    IPodContainer* playlist = nullptr;
    for (std::uint32_t p = 0; p < device.GetPlaylistCount(); ++p) {
      char16_t name[kIPodTextCapacity];
      device.GetPlaylist(p)->GetName(name, kIPodTextCapacity);
      if (std::u16string(name) == u"Everything")
        playlist = device.GetContainer(device.GetPlaylist(p)->GetId(), false);
    }
    std::vector<std::uint32_t> keys;
    for (std::uint32_t kind : {kIPodKindMusic, kIPodKindVideo})
      if (IPodContainer* category = device.GetContainer(kind, true))
        for (std::uint32_t i = 0; i < category->GetTrackCount(); ++i)
          keys.push_back(category->GetTrackKey(i));
    if (playlist == nullptr || keys.size() != order.size() || !device.BeginUpdate()) return false;
    bool added = true;
    oursSeconds = std::min(oursSeconds, CpuSeconds([&] {
                             for (std::uint32_t key : keys)
                               added = device.AddTrackToPlaylist(key, playlist, 0) == kIPodOk && added;
                           }));
    if (!added || !device.CommitUpdate()) return false;
    same = same && PlaylistsAsWritten(oursRoot) == PlaylistsAsWritten(referenceRoot);
  }
  std::printf("playlist_add_%d processor time, reference: %.1f ms, ours: %.1f ms\n", tracks,
              referenceSeconds * 1000, oursSeconds * 1000);
  std::printf("playlist_add_%d ratio: %.3f\n", tracks, oursSeconds / referenceSeconds);
  if (!same) std::fprintf(stderr, "the two databases differ\n");
  return same;
}

bool MakeAudio(const std::string& path) {
  std::vector<std::string> arguments = {"ffmpeg",    "-v",          "error", "-y",
                                        "-f",        "lavfi",       "-i",    "sine=frequency=440:duration=2",
                                        "-metadata", "title=Added", "-c:a",  "libmp3lame",
                                        "-b:a",      "64k",         path};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int Argument(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int tracks = Argument(argc, argv, "--tracks", 20000);
  const int playlists = Argument(argc, argv, "--playlists", 20);
  const int adds = Argument(argc, argv, "--adds", 100);
  const int runs = std::max(1, Argument(argc, argv, "--runs", 11));
  platform::TempFolder temp("tvbench");
  const std::string root = temp.path() + "ipod/";
  if (!MakeIPod(root) || !FillDatabase(root, tracks, playlists)) {
    std::fprintf(stderr, "could not make the bench iPod\n");
    return 1;
  }

  std::uint64_t reference = 0, ours = 0;
  // Taken in turns, so that a busy machine weighs on both sides alike; the best run counts.
  double referenceSeconds = 1e30, oursSeconds = 1e30;
  for (int run = 0; run < runs; ++run) {
    referenceSeconds =
        std::min(referenceSeconds, CpuSeconds([&] { reference = ReferenceLoadAndWalk(root); }));
    oursSeconds = std::min(oursSeconds, CpuSeconds([&] { ours = OursLoadAndWalk(root); }));
  }
  if (reference == 0 || ours == 0) {
    std::fprintf(stderr, "walk found nothing\n");
    return 1;
  }
  std::printf("load_walk_%d processor time, reference: %.1f ms, ours: %.1f ms\n", tracks,
              referenceSeconds * 1000, oursSeconds * 1000);
  std::printf("load_walk_%d ratio: %.3f\n", tracks, oursSeconds / referenceSeconds);

  if (!RowsAndFilters(root, tracks, runs)) return 1;
  if (!PlaylistAdd(root, temp.path(), tracks, std::max(1, runs / 4))) return 1;

  // A batch adding `adds` files, committed: ours through the interfaces, libgpod's own directly.
  const std::string audio = temp.path() + "added.mp3";
  if (!MakeAudio(audio)) {
    std::fprintf(stderr, "ffmpeg failed\n");
    return 1;
  }
  const std::string referenceRoot = temp.path() + "reference/";
  if (!MakeIPod(referenceRoot) || !FillDatabase(referenceRoot, tracks, playlists)) return 1;
  double referenceCommit = Seconds([&] {
    Itdb_iTunesDB* db = itdb_parse(referenceRoot.c_str(), nullptr);
    for (int i = 0; i < adds; ++i) {
      Itdb_Track* track = itdb_track_new();
      track->title = g_strdup("Added");
      track->mediatype = ITDB_MEDIATYPE_AUDIO;
      itdb_track_add(db, track, -1);
      itdb_playlist_add_track(itdb_playlist_mpl(db), track, -1);
      itdb_cp_track_to_ipod(track, audio.c_str(), nullptr);
    }
    itdb_write(db, nullptr);
    itdb_free(db);
  });
  bool committed = false;
  double oursCommit = Seconds([&] {
    trackvault::VaultDevice device(root, "vfat");
    IPodContainer* music = device.GetContainer(kIPodKindMusic, true);
    std::u16string path = platform::Utf8ToUtf16(audio);
    device.BeginUpdate();
    for (int i = 0; i < adds; ++i) music->AddFile(path.c_str());
    committed = device.CommitUpdate() && music->GetTrackCount() > 0;
  });
  if (!committed) {
    std::fprintf(stderr, "commit failed\n");
    return 1;
  }
  std::printf("commit_add_%d reference: %.1f ms, ours: %.1f ms\n", adds, referenceCommit * 1000,
              oursCommit * 1000);
  std::printf("commit_add_%d ratio: %.3f\n", adds, oursCommit / referenceCommit);
  return 0;
}
