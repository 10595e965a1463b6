// Parses an iPod's photo database with libgpod in a process of its own, so that a damaged file
// that makes the library fail an assertion, abort or read far past the file takes down only this
// process. The program parses it itself only after this one answered "ok" (check_report.h).
//
//   photodbcheck <iPod folder>

#include <gpod/itdb.h>

#include <cstdio>
#include <string>

#include "outside/structcheck/check_report.h"

namespace {

using structcheck::Line;

int CheckPhotoDatabase(const std::string& root) {
  gchar* path = itdb_get_photodb_path(root.c_str());
  const std::string file = path != nullptr ? path : root;
  g_free(path);
  Line("check " + file);
  GError* error = nullptr;
  Itdb_PhotoDB* photos = itdb_photodb_parse(root.c_str(), &error);
  if (photos == nullptr) {
    Line("refused " + file + ": " + (error != nullptr ? error->message : "does not parse"));
    if (error != nullptr) g_error_free(error);
    return structcheck::kRefused;
  }
  if (error != nullptr) g_error_free(error);
  // Walk what the program walks: every photo and every album's members.
  guint members = 0;
  for (GList* album = photos->photoalbums; album != nullptr; album = album->next)
    members += g_list_length(static_cast<Itdb_PhotoAlbum*>(album->data)->members);
  Line("ok photos " + std::to_string(g_list_length(photos->photos)) + " album entries " +
       std::to_string(members));
  itdb_photodb_free(photos);
  return structcheck::kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: photodbcheck IPOD_FOLDER\n");
    return structcheck::kUsage;
  }
  structcheck::LimitMemory();
  return CheckPhotoDatabase(argv[1]);
}
