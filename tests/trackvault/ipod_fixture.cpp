/*
 * Builds iPods, media files and the folder setting for tests inside one temporary folder, and
 * reads iPods back with libgpod. MakeIPod gives the root path that the methods adding tracks and
 * photos and the static readers take; the files to add come from MakeAudio and MakePicture. The
 * makers throw std::runtime_error when libgpod or ffmpeg reports a failure, while the readers of
 * the database return an empty result when it does not parse. The registry file is named in the
 * constructor but written, and handed to the platform, by SetFolders.
 */
#include "tests/trackvault/ipod_fixture.h"

#include <dirent.h>
#include <gpod/itdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <stdexcept>

#include "platform/registry.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

IPodFixture::IPodFixture() { registryFile_ = temp_.path() + "registry.ini"; }

IPodFixture::~IPodFixture() { platform::SetRegistryFile(""); }

std::string IPodFixture::MakeIPod(const std::string& name, const std::string& ipodName,
                                  const std::string& model) {
  std::string root = temp_.path() + name + "/";
  // The result is not looked at, so a folder that is already there is used as it stands. A test
  // can thus put a SysInfo file in place before the iPod is made around it.
  mkdir(root.c_str(), 0755);
  GError* error = nullptr;
  if (!itdb_init_ipod(root.c_str(), model.c_str(), ipodName.c_str(), &error)) {
    // The text is copied out before g_error_free, which frees the message along with the error.
    std::string message = error != nullptr ? error->message : "unknown";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error("itdb_init_ipod failed: " + message);
  }
  return root;
}

std::string IPodFixture::MakeAudio(const std::string& name, const std::string& title,
                                   const std::string& artist, const std::string& album,
                                   const std::string& genre) {
  std::string path = temp_.path() + name;
  // The tone comes from ffmpeg's own generator, so no input file is needed. "-y" replaces a file
  // of the same name without asking.
  bool ok = testsupport::Run({"ffmpeg",    "-v",
                              "error",     "-y",
                              "-f",        "lavfi",
                              "-i",        "sine=frequency=440:duration=1",
                              "-metadata", "title=" + title,
                              "-metadata", "artist=" + artist,
                              "-metadata", "album=" + album,
                              "-metadata", "genre=" + genre,
                              "-c:a",      "libmp3lame",
                              "-b:a",      "64k",
                              path});
  if (!ok) throw std::runtime_error("ffmpeg failed for " + name);
  return path;
}

std::string IPodFixture::MakePicture(const std::string& name) {
  std::string path = temp_.path() + name;
  // The extension in the name picks the format: "old.png" gives a PNG, "two.jpg" a JPEG. The
  // source has no end of its own, so "-frames:v 1" stops it after one picture.
  bool ok = testsupport::Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "testsrc=size=320x240:rate=1", "-frames:v", "1", path});
  if (!ok) throw std::runtime_error("ffmpeg failed for " + name);
  return path;
}

void IPodFixture::AddTracksWithLibgpod(const std::string& root, const std::vector<std::string>& files,
                                       const std::string& playlistName) {
  GError* error = nullptr;
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), &error);
  if (db == nullptr) throw std::runtime_error("parse failed");
  Itdb_Playlist* playlist = itdb_playlist_new(playlistName.c_str(), FALSE);
  itdb_playlist_add(db, playlist, -1);
  int n = 0;
  for (const std::string& file : files) {
    Itdb_Track* track = itdb_track_new();
    // The title comes from the file name and not from the tags: "/tmp/x/a.mp3" gives the stem
    // "a.mp3" and the title "a". Without a "/", rfind gives npos, and npos + 1 is 0, so the whole
    // name is used.
    std::string stem = file.substr(file.rfind('/') + 1);
    // libgpod frees these strings with the track, so they have to be g_strdup copies.
    track->title = g_strdup(stem.substr(0, stem.rfind('.')).c_str());
    track->artist = g_strdup("Fixture Artist");
    track->album = g_strdup("Fixture Album");
    // Genres alternate and lengths grow, so tracks can be told apart: the first is Rock with 1000
    // ms, the second Jazz with 2000 ms.
    track->genre = g_strdup(n % 2 ? "Jazz" : "Rock");
    track->mediatype = ITDB_MEDIATYPE_AUDIO;
    track->tracklen = 1000 * (n + 1);
    struct stat info;
    stat(file.c_str(), &info);
    track->size = static_cast<guint32>(info.st_size);
    itdb_track_add(db, track, -1);
    // itdb_track_add does not put the track into the master playlist; that takes a call of its
    // own.
    itdb_playlist_add_track(itdb_playlist_mpl(db), track, -1);
    itdb_playlist_add_track(playlist, track, -1);
    // Needs the track already in the database, from which libgpod takes the mount point, and has
    // to come before itdb_write, which stores the path set here.
    if (!itdb_cp_track_to_ipod(track, file.c_str(), &error)) throw std::runtime_error("copy failed");
    ++n;
  }
  if (!itdb_write(db, &error)) throw std::runtime_error("write failed");
  itdb_free(db);
}

void IPodFixture::AddPhotosWithLibgpod(const std::string& root, const std::vector<std::string>& pictures) {
  GError* error = nullptr;
  Itdb_PhotoDB* photos = itdb_photodb_parse(root.c_str(), &error);
  // A failed parse is no failure here: an iPod without photos gets a new database below. The error
  // is cleared because the same pointer goes into later calls, which expect it to be null.
  if (error != nullptr) g_error_free(error), error = nullptr;
  if (photos == nullptr) photos = itdb_photodb_create(root.c_str());
  for (const std::string& picture : pictures)
    if (itdb_photodb_add_photo(photos, picture.c_str(), -1, 0, &error) == nullptr)
      throw std::runtime_error("add photo failed");
  if (!itdb_photodb_write(photos, &error)) throw std::runtime_error("photo write failed");
  itdb_photodb_free(photos);
}

void IPodFixture::SetFolders(const std::vector<std::string>& folders) {
  std::ofstream out(registryFile_, std::ios::trunc);
  out << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvana Studio\\TrackVault]\nFolders=";
  // Two folders "/a" and "/b" give "Folders=/a;/b"; no folders give "Folders=" with nothing after
  // it.
  for (std::size_t i = 0; i < folders.size(); ++i) out << (i ? ";" : "") << folders[i];
  out << "\n";
  // Closed first, so that the text is on disk before the platform is pointed at the file.
  out.close();
  platform::SetRegistryFile(registryFile_);
}

std::set<std::string> IPodFixture::MusicFiles(const std::string& root) {
  std::set<std::string> files;
  gchar* music = itdb_get_music_dir(root.c_str());
  if (music != nullptr) testsupport::WalkFiles(music, [&](const std::string& path) { files.insert(path); });
  g_free(music);
  return files;
}

std::set<std::string> IPodFixture::DatabaseFiles(const std::string& root) {
  std::set<std::string> files;
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  if (db == nullptr) return files;
  for (GList* item = db->tracks; item; item = item->next) {
    // Null when libgpod finds no file for the track; such a track is left out of the set.
    gchar* path = itdb_filename_on_ipod(static_cast<Itdb_Track*>(item->data));
    if (path != nullptr) {
      // Same spelling as the folder walk, which joins with "/".
      std::string text = path;
      // "/tmp/pod//iPod_Control" becomes "/tmp/pod/iPod_Control". One slash goes at a time and the
      // search starts over, so "///" shrinks to "/" as well.
      std::string::size_type doubled;
      while ((doubled = text.find("//")) != std::string::npos) text.erase(doubled, 1);
      files.insert(text);
    }
    g_free(path);
  }
  itdb_free(db);
  return files;
}

std::vector<std::string> IPodFixture::DatabaseTitles(const std::string& root) {
  std::vector<std::string> titles;
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  if (db == nullptr) return titles;
  for (GList* item = db->tracks; item; item = item->next) {
    auto* track = static_cast<Itdb_Track*>(item->data);
    // An untitled track still adds an entry, so the size of the result is the number of tracks.
    titles.push_back(track->title ? track->title : "");
  }
  itdb_free(db);
  return titles;
}

std::vector<std::string> IPodFixture::DatabasePlaylists(const std::string& root) {
  std::vector<std::string> names;
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  if (db == nullptr) return names;
  for (GList* item = db->playlists; item; item = item->next) {
    auto* playlist = static_cast<Itdb_Playlist*>(item->data);
    // The master playlist, which stands for the whole device, is left out.
    if (!itdb_playlist_is_mpl(playlist)) names.push_back(playlist->name ? playlist->name : "");
  }
  itdb_free(db);
  return names;
}
