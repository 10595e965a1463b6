// TrackVault against libgpod on one iPod database of many tracks, each comparison printing what
// it compares:
// - first_load: a new process loads and walks the database that an earlier run checked (as at
//   every start with an iPod unchanged since), against a new process parsing and walking it with
//   libgpod; changed_load: the same for a database no run has checked yet (the checker child
//   included);
// - load_walk: loads again in one process (the database remembered as checked);
// - track_rows, filter_chain: the main window's Music rows and filter lists, against the same
//   built by a plain walk of libgpod's track list;
// - playlist_add: every track added to a playlist in one batch, against libgpod building the list
//   in one pass; both databases checked equal;
// - add, add_slow_flush: files added and committed in a process each, against libgpod copying
//   them, writing and flushing once; the second with every flush made to cost 20 ms (a USB iPod).
//
//   trackvault_bench [--tracks 20000] [--playlists 20] [--adds 1000] [--runs 11]

#include <fcntl.h>
#include <gpod/itdb.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
#include "platform/user_data_folder.h"
#include "plug/track_vault.h"
#include "ui/virtual_string_tree.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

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
    // A competent user of libgpod builds the list in one pass: each track put in front, in
    // reverse order (appending walks the whole member list every time).
    referenceSeconds = std::min(referenceSeconds, CpuSeconds([&] {
                                  for (auto track = order.rbegin(); track != order.rend(); ++track)
                                    itdb_playlist_add_track(everything, *track, 0);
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
  std::printf(
      "playlist_add_%d compares: every track added to one playlist, ours in one batch through the"
      " interfaces against libgpod building the member list in one pass (processor time, best run;"
      " both databases checked equal)\n",
      tracks);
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

const char* TextArgument(int argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return nullptr;
}

// ---- whole processes ----

struct ProcessRun {
  bool ok = false;
  double wall = 0, cpu = 0;  // cpu: the process and every child it waited for (the checker)
};

// Runs this program again with `arguments` (and `preload`, when given, preloaded into it).
ProcessRun RunSelf(const std::vector<std::string>& arguments, const std::string& preload = {}) {
  std::vector<std::string> all = {"/proc/self/exe"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  std::string asanOptions = "ASAN_OPTIONS=";
  for (char** e = environ; *e != nullptr; ++e) {
    if (preload.empty()) {
      environment.emplace_back(*e);
    } else if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) {
      asanOptions = std::string(*e) + ":";
    } else if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0) {
      environment.emplace_back(*e);
    }
  }
  if (!preload.empty()) {
    environment.push_back("LD_PRELOAD=" + preload);
    // Under AddressSanitizer its runtime would otherwise insist on coming first.
    environment.push_back(asanOptions + "verify_asan_link_order=0");
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  ProcessRun run;
  auto start = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.wall = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// A user's first load: a new process (with the user's data folder of ClipMorph, as the program
// sets it up) loads and walks the database, against a new process that parses and walks it with
// libgpod alone. Each side is a whole process, in turns. `changed`: every load of ours finds
// the database changed since the last run (a fresh data folder each), so the checker child runs;
// otherwise a run before the measured ones has checked it.
bool FirstLoad(const std::string& root, const std::string& dataHome, int tracks, int runs, bool changed) {
  std::vector<double> oursWall, referenceWall, oursCpu, referenceCpu;
  int fresh = 0;
  auto ours = [&] {
    const std::string home = dataHome + (changed ? std::to_string(fresh++) : std::string("kept"));
    return RunSelf({"--load-child", "ours", root, "--data-home", home});
  };
  if (!changed && !ours().ok) return false;
  for (int run = 0; run < runs; ++run) {
    for (bool oursFirst : {run % 2 == 0, run % 2 != 0}) {
      ProcessRun one = oursFirst ? ours() : RunSelf({"--load-child", "reference", root});
      if (!one.ok) return false;
      (oursFirst ? oursWall : referenceWall).push_back(one.wall);
      (oursFirst ? oursCpu : referenceCpu).push_back(one.cpu);
    }
  }
  const char* name = changed ? "changed_load" : "first_load";
  if (changed)
    std::printf(
        "%s_%d compares: a new process that loads and walks through TrackVault a database no run"
        " has checked yet (its checker child and the database's digests included) against one that"
        " parses and walks it with libgpod alone (median wall time)\n",
        name, tracks);
  else
    std::printf(
        "%s_%d compares: a new process that loads and walks through TrackVault a database an earlier"
        " run checked (its digest included; the checker child is not run again) against one that"
        " parses and walks it with libgpod alone (median wall time)\n",
        name, tracks);
  std::printf(
      "%s_%d wall, reference: %.1f ms, ours: %.1f ms; processor time with children,"
      " reference: %.1f ms, ours: %.1f ms\n",
      name, tracks, Median(referenceWall) * 1000, Median(oursWall) * 1000, Median(referenceCpu) * 1000,
      Median(oursCpu) * 1000);
  std::printf("%s_%d ratio: %.3f\n", name, tracks, Median(oursWall) / Median(referenceWall));
  return true;
}

// ---- adding files and committing ----

// One side of the add comparison on its own copy of the database: `adds` files added and the
// batch committed; libgpod copies each file, writes the database and flushes the file system once.
bool AddSide(bool ours, const std::string& root, const std::string& audio, int adds) {
  if (ours) {
    trackvault::VaultDevice device(root, "vfat");
    IPodContainer* music = device.GetContainer(kIPodKindMusic, true);
    if (music == nullptr) return false;
    std::u16string path = platform::Utf8ToUtf16(audio);
    if (!device.BeginUpdate()) return false;
    for (int i = 0; i < adds; ++i)
      if (music->AddFile(path.c_str()) != kIPodOk) return false;
    return device.CommitUpdate();
  }
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  if (db == nullptr) return false;
  bool ok = true;
  for (int i = 0; i < adds && ok; ++i) {
    Itdb_Track* track = itdb_track_new();
    track->title = g_strdup("Added");
    track->mediatype = ITDB_MEDIATYPE_AUDIO;
    itdb_track_add(db, track, -1);
    itdb_playlist_add_track(itdb_playlist_mpl(db), track, -1);
    ok = itdb_cp_track_to_ipod(track, audio.c_str(), nullptr);
  }
  ok = ok && itdb_write(db, nullptr);
  itdb_free(db);
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ok = ok && fd >= 0 && syncfs(fd) == 0;
  if (fd >= 0) close(fd);
  return ok;
}

// Each side in a process of its own on a fresh copy of the same database, after a flush of what
// the other left, in turns: a side must not pay for the other's unwritten pages.
bool AddAndCommit(const std::string& source, const std::string& folder, const std::string& audio,
                  const std::string& name, int adds, int runs, const std::string& preload) {
  std::vector<double> ours, reference;
  for (int run = 0; run < runs; ++run) {
    for (bool oursFirst : {run % 2 == 0, run % 2 != 0}) {
      const std::string root = folder + (oursFirst ? "add-ours/" : "add-reference/");
      std::error_code error;
      std::filesystem::remove_all(root, error);
      std::filesystem::copy(source, root, std::filesystem::copy_options::recursive, error);
      if (error) return false;
      sync();
      ProcessRun one = RunSelf({"--add-child", oursFirst ? "ours" : "reference", root, "--audio", audio,
                                "--adds", std::to_string(adds)},
                               preload);
      if (!one.ok) {
        std::fprintf(stderr, "%s: the %s side failed\n", name.c_str(), oursFirst ? "our" : "reference");
        return false;
      }
      (oursFirst ? ours : reference).push_back(one.wall);
      std::filesystem::remove_all(root, error);
    }
  }
  std::printf(
      "%s compares: %d files added to a database and committed, as a whole process each: ours"
      " through the interfaces against libgpod copying each file, itdb_write and one syncfs%s"
      " (median wall time)\n",
      name.c_str(), adds, preload.empty() ? "" : ", every fsync, fdatasync and syncfs costing 20 ms");
  std::printf("%s reference: %.1f ms, ours: %.1f ms\n", name.c_str(), Median(reference) * 1000,
              Median(ours) * 1000);
  std::printf("%s ratio: %.3f\n", name.c_str(), Median(ours) / Median(reference));
  return true;
}

int RunChild(int argc, char** argv) {
  if (const char* side = TextArgument(argc, argv, "--load-child")) {
    const char* root = argv[3];
    // What ClipMorph does at its start before it loads a device.
    if (const char* home = TextArgument(argc, argv, "--data-home")) {
      setenv("XDG_DATA_HOME", home, 1);
      const std::string folder = platform::UserDataFolder("Corvana Studio", "Corvana ClipMorph");
      platform::UseProductUserFolder(folder);
    }
    std::uint64_t sum = std::strcmp(side, "ours") == 0 ? OursLoadAndWalk(root) : ReferenceLoadAndWalk(root);
    return sum == 0 ? 1 : 0;
  }
  // The flush shim is loaded by now; the checker child flushes nothing and need not carry it.
  unsetenv("LD_PRELOAD");
  const char* side = TextArgument(argc, argv, "--add-child");
  const char* audio = TextArgument(argc, argv, "--audio");
  if (side == nullptr || audio == nullptr) return 2;
  return AddSide(std::strcmp(side, "ours") == 0, argv[3], audio, Argument(argc, argv, "--adds", 1)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && (std::strcmp(argv[1], "--load-child") == 0 || std::strcmp(argv[1], "--add-child") == 0))
    return RunChild(argc, argv);
  const int tracks = Argument(argc, argv, "--tracks", 20000);
  const int playlists = Argument(argc, argv, "--playlists", 20);
  const int adds = Argument(argc, argv, "--adds", 1000);
  const int runs = std::max(1, Argument(argc, argv, "--runs", 11));
  platform::TempFolder temp("tvbench");
  const std::string root = temp.path() + "ipod/";
  if (!MakeIPod(root) || !FillDatabase(root, tracks, playlists)) {
    std::fprintf(stderr, "could not make the bench iPod\n");
    return 1;
  }
  if (!FirstLoad(root, temp.path() + "data-home-", tracks, std::max(1, runs / 2), false) ||
      !FirstLoad(root, temp.path() + "data-home-", tracks, std::max(1, runs / 4), true)) {
    std::fprintf(stderr, "a first load failed\n");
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
  std::printf(
      "load_walk_%d compares: loads and walks again in one process (the database already checked"
      " and remembered) against libgpod's parse and walk (this thread's processor time, best run)\n",
      tracks);
  std::printf("load_walk_%d processor time, reference: %.1f ms, ours: %.1f ms\n", tracks,
              referenceSeconds * 1000, oursSeconds * 1000);
  std::printf("load_walk_%d ratio: %.3f\n", tracks, oursSeconds / referenceSeconds);

  if (!RowsAndFilters(root, tracks, runs)) return 1;
  if (!PlaylistAdd(root, temp.path(), tracks, std::max(1, runs / 4))) return 1;

  const std::string audio = temp.path() + "added.mp3";
  if (!MakeAudio(audio)) {
    std::fprintf(stderr, "ffmpeg failed\n");
    return 1;
  }
  const int addRuns = std::max(1, runs / 4);
  const std::string count = std::to_string(adds);
  if (!AddAndCommit(root, temp.path(), audio, "add_" + count, adds, addRuns, {}) ||
      !AddAndCommit(root, temp.path(), audio, "add_" + count + "_slow_flush", adds, 1, SUITE_FLUSH_SHIM))
    return 1;
  return 0;
}
