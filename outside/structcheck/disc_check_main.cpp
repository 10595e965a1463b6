// Parses a disc's IFO files with libdvdread in a process of its own, so that a damaged file that
// makes the library crash, abort or run away takes down only this process. The program opens the
// disc itself only after this one answered "ok" (check_report.h).
//
//   disccheck <disc path>

#include <dirent.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>

#include "outside/structcheck/check_report.h"

namespace {

using structcheck::Line;

// libdvdread numbers title sets 1 to 99.
constexpr int kMaxTitleSet = 99;

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder that holds the IFO files: the VIDEO_TS folder itself or the one under the path.
std::string IfoFolder(const std::string& path) {
  for (const char* name : {"VIDEO_TS", "video_ts"})
    if (IsFolder(path + "/" + name)) return path + "/" + name;
  return path;
}

std::string IfoName(const std::string& folder, int titleSet) {
  char name[32];
  if (titleSet == 0)
    std::snprintf(name, sizeof name, "VIDEO_TS.IFO");
  else
    std::snprintf(name, sizeof name, "VTS_%02d_0.IFO", titleSet);
  return folder + "/" + name;
}

// Title sets named by the folder's files, whatever the menu says: the program opens those too.
void TitleSetsOfFolder(const std::string& folder, std::set<int>* sets) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    int n = 0;
    char tail[8] = {};
    if (std::sscanf(entry->d_name, "%*1[Vv]%*1[Tt]%*1[Ss]_%d_0.%3s", &n, tail) == 2 &&
        strcasecmp(tail, "IFO") == 0 && n >= 1 && n <= kMaxTitleSet)
      sets->insert(n);
  }
  closedir(dir);
}

void IgnoreLog(void*, dvd_logger_level_t, const char*, va_list) {}

int CheckDisc(const std::string& path) {
  const std::string folder = IfoFolder(path);
  static const dvd_logger_cb logger = {&IgnoreLog};
  Line("check " + path);
  dvd_reader_t* reader = DVDOpen2(nullptr, &logger, path.c_str());
  if (reader == nullptr) {
    Line("refused " + path + ": not a readable disc");
    return structcheck::kRefused;
  }
  Line("check " + IfoName(folder, 0));
  ifo_handle_t* menu = ifoOpen(reader, 0);
  if (menu == nullptr || menu->tt_srpt == nullptr || menu->vmgi_mat == nullptr) {
    if (menu != nullptr) ifoClose(menu);
    DVDClose(reader);
    Line("refused " + IfoName(folder, 0) + ": no title table");
    return structcheck::kRefused;
  }
  std::set<int> sets;
  TitleSetsOfFolder(folder, &sets);
  for (int n = 1; n <= menu->vmgi_mat->vmg_nr_of_title_sets && n <= kMaxTitleSet; ++n) sets.insert(n);
  for (int t = 0; t < menu->tt_srpt->nr_of_srpts; ++t) {
    int n = menu->tt_srpt->title[t].title_set_nr;
    if (n >= 1 && n <= kMaxTitleSet) sets.insert(n);
  }
  ifoClose(menu);
  // A title set that does not open is the program's ordinary failure (the set is skipped); only
  // the parse itself has to survive.
  for (int n : sets) {
    Line("check " + IfoName(folder, n));
    if (ifo_handle_t* set = ifoOpen(reader, n)) ifoClose(set);
  }
  DVDClose(reader);
  Line("ok");
  return structcheck::kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: disccheck DISC\n");
    return structcheck::kUsage;
  }
  structcheck::LimitMemory();
  return CheckDisc(argv[1]);
}
