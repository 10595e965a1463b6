// Parses an iPod's databases with libgpod in a process of its own, so that a damaged file that
// makes the library fail an assertion, abort, run out of memory or read far past the file takes
// down only this process. The program parses one itself only after this one answered "ok"
// (check_report.h).
//
//   gpodcheck photos <iPod folder>       the photo database
//   gpodcheck tracks <iPod folder>       the track database, as the device's load parses it
//   gpodcheck tracks <database file>     a track database file alone

#include <gpod/itdb.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "outside/structcheck/check_report.h"

namespace {

using structcheck::Line;

// On some damaged files libgpod sets its error twice and releases the one it hands back; GLib
// warns of the second setting, and the error handed back is then never touched.
bool errorReleased = false;

void NoteErrorSetTwice(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  if (message != nullptr && std::strstr(message, "set over the top of a previous GError") != nullptr)
    errorReleased = true;
  g_log_default_handler(domain, level, message, data);
}

void Release(GError* error) {
  if (error != nullptr && !errorReleased) g_error_free(error);
}

std::string Reason(GError* error, const char* otherwise) {
  if (errorReleased) return otherwise;
  std::string reason = error != nullptr && error->message != nullptr ? error->message : otherwise;
  Release(error);
  return reason;
}

// Opening a FIFO would wait for ever: only a regular file is handed to the library (the program
// looked at the device's files before it started this one; they may have changed since).
bool IsOddFile(const std::string& file) {
  struct stat info;
  return stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

int CheckPhotoDatabase(const std::string& root) {
  gchar* path = itdb_get_photodb_path(root.c_str());
  const std::string file = path != nullptr ? path : root;
  g_free(path);
  Line("check " + file);
  if (IsOddFile(file)) {
    Line("refused " + file + ": not a regular file");
    return structcheck::kRefused;
  }
  GError* error = nullptr;
  Itdb_PhotoDB* photos = itdb_photodb_parse(root.c_str(), &error);
  if (photos == nullptr) {
    Line("refused " + file + ": " + Reason(error, "does not parse"));
    return structcheck::kRefused;
  }
  Release(error);
  // Walk what the program walks: every photo and every album's members.
  guint members = 0;
  for (GList* album = photos->photoalbums; album != nullptr; album = album->next)
    members += g_list_length(static_cast<Itdb_PhotoAlbum*>(album->data)->members);
  Line("ok photos " + std::to_string(g_list_length(photos->photos)) + " album entries " +
       std::to_string(members));
  itdb_photodb_free(photos);
  return structcheck::kOk;
}

// A database that parses with an error or warnings is still "ok" here: the program parses it
// again and decides on its damage itself. Only what does not parse at all is refused.
int CheckTrackDatabase(const std::string& path) {
  struct stat info;
  const bool folder = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  gchar* database = folder ? itdb_get_itunesdb_path(path.c_str()) : nullptr;
  const std::string file = database != nullptr ? database : path;
  g_free(database);
  Line("check " + file);
  if (IsOddFile(file)) {
    Line("refused " + file + ": not a regular file");
    return structcheck::kRefused;
  }
  GError* error = nullptr;
  Itdb_iTunesDB* db = folder ? itdb_parse(path.c_str(), &error) : itdb_parse_file(path.c_str(), &error);
  if (db == nullptr) {
    Line("refused " + file + ": " + Reason(error, "does not parse"));
    return structcheck::kRefused;
  }
  Release(error);
  guint members = 0;
  for (GList* playlist = db->playlists; playlist != nullptr; playlist = playlist->next)
    members += g_list_length(static_cast<Itdb_Playlist*>(playlist->data)->members);
  Line("ok tracks " + std::to_string(g_list_length(db->tracks)) + " playlists " +
       std::to_string(g_list_length(db->playlists)) + " entries " + std::to_string(members));
  itdb_free(db);
  return structcheck::kOk;
}

}  // namespace

int main(int argc, char** argv) {
  const bool photos = argc == 3 && std::strcmp(argv[1], "photos") == 0;
  const bool tracks = argc == 3 && std::strcmp(argv[1], "tracks") == 0;
  if (!photos && !tracks) {
    std::fprintf(stderr, "usage: gpodcheck photos IPOD_FOLDER | gpodcheck tracks IPOD_FOLDER_OR_FILE\n");
    return structcheck::kUsage;
  }
  structcheck::LimitMemory();
  g_log_set_handler("GLib", G_LOG_LEVEL_WARNING, NoteErrorSetTwice, nullptr);
  return photos ? CheckPhotoDatabase(argv[2]) : CheckTrackDatabase(argv[2]);
}
