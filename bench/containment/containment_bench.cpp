// The cost of parsing a disc's IFO files and an iPod's photo database in a child process first:
// the checked open (the child's parse, then the program's own) against the program's own open
// alone, on a disc made with dvdauthor and a photo database made with libgpod.
//
//   containment_bench [--photos 200] [--titles 8] [--runs 15]

#include <gpod/itdb.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "outside/ffmedia/disc_check.h"
#include "outside/ffmedia/dvd_disc.h"
#include "outside/trackvault/photo_check.h"
#include "platform/temp_folder.h"
#include "tests/support/comparison.h"
#include "tests/support/process.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time: the child's work is the point, and it runs in another process.
double MedianSeconds(int runs, const std::function<bool()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    if (!work()) return -1;
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The tools' chatter would bury the ratio lines: testsupport::Run discards it.
using testsupport::Run;

int Argument(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

// A disc of `titles` one-second titles, each in a title set of its own.
std::string MakeDisc(const std::string& folder, int titles) {
  const std::string movie = folder + "title.mpg", disc = folder + "disc";
  if (!Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=1",
            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-target", "pal-dvd",
            "-shortest", movie}))
    return {};
  setenv("VIDEO_FORMAT", "PAL", 1);
  for (int i = 0; i < titles; ++i)
    if (!Run({"dvdauthor", "-o", disc, "-t", "-c", "0,0.5", movie})) return {};
  if (!Run({"dvdauthor", "-o", disc, "-T"})) return {};
  return disc + "/VIDEO_TS";
}

// What the disc load reads: the menu, then every title set.
bool ReadDisc(const std::string& path, int titleSets) {
  auto disc = ffmedia::DvdDisc::OpenChecked(path);
  if (!disc) return false;
  std::vector<ffmedia::DvdTitle> titles;
  ffmedia::DvdVideo video;
  for (int n = 1; n <= titleSets; ++n)
    if (!disc->ReadTitleSet(n, &titles, &video)) return false;
  return true;
}

std::string MakePhotoIPod(const std::string& folder, int photos) {
  const std::string root = folder + "ipod/", picture = folder + "photo.png";
  mkdir(root.c_str(), 0755);
  GError* error = nullptr;
  if (!itdb_init_ipod(root.c_str(), "MA002", "Bench iPod", &error)) return {};
  if (!Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=1", "-frames:v",
            "1", picture}))
    return {};
  Itdb_PhotoDB* db = itdb_photodb_create(root.c_str());
  for (int i = 0; i < photos; ++i)
    if (itdb_photodb_add_photo(db, picture.c_str(), -1, 0, &error) == nullptr) return {};
  bool ok = itdb_photodb_write(db, &error);
  itdb_photodb_free(db);
  return ok ? root : std::string();
}

bool ParsePhotos(const std::string& root) {
  GError* error = nullptr;
  Itdb_PhotoDB* db = itdb_photodb_parse(root.c_str(), &error);
  if (error != nullptr) g_error_free(error);
  if (db == nullptr) return false;
  itdb_photodb_free(db);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int photos = Argument(argc, argv, "--photos", 200);
  const int titles = Argument(argc, argv, "--titles", 8);
  const int runs = std::max(1, Argument(argc, argv, "--runs", 15));
  platform::TempFolder temp("structbench");

  const std::string disc = MakeDisc(temp.path(), titles);
  if (disc.empty()) {
    std::fprintf(stderr, "could not make the bench disc\n");
    return 1;
  }
  std::string log;
  double inProcess = MedianSeconds(runs, [&] { return ReadDisc(disc, titles); });
  double checked =
      MedianSeconds(runs, [&] { return ffmedia::CheckDiscInChild(disc, &log) && ReadDisc(disc, titles); });
  if (inProcess <= 0 || checked <= 0) {
    std::fprintf(stderr, "the disc did not open: %s\n", log.c_str());
    return 1;
  }
  testsupport::PrintComparison("disc_check", "checked", checked, "in process", inProcess,
                               std::to_string(titles) + " title sets");

  const std::string root = MakePhotoIPod(temp.path(), photos);
  if (root.empty()) {
    std::fprintf(stderr, "could not make the bench photo database\n");
    return 1;
  }
  inProcess = MedianSeconds(runs, [&] { return ParsePhotos(root); });
  checked = MedianSeconds(runs, [&] {
    std::string reason;
    return trackvault::PhotoDatabasePassesCheck(root, &reason) && ParsePhotos(root);
  });
  if (inProcess <= 0 || checked <= 0) {
    std::fprintf(stderr, "the photo database did not open\n");
    return 1;
  }
  testsupport::PrintComparison("photo_check", "checked", checked, "in process", inProcess,
                               std::to_string(photos) + " photos");
  return 0;
}
