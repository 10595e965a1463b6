/*
 * Searches a disc for a file that libdvdread would open but that is not a regular file. A folder
 * is searched at its top and under both spellings of its VIDEO_TS subfolder, while any other path
 * is judged by its own type.
 */
#include "outside/ffmedia/disc_files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace ffmedia {

namespace {

// The files libdvdread opens in a disc folder.
bool IsDiscFileName(const char* name) {
  const std::size_t length = std::strlen(name);
  if (length < 4) return false;
  const char* tail = name + length - 4;
  return strcasecmp(tail, ".IFO") == 0 || strcasecmp(tail, ".BUP") == 0 || strcasecmp(tail, ".VOB") == 0;
}

std::string OddFileInFolder(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  // A folder that cannot be opened counts as having no odd file, so a missing spelling of VIDEO_TS
  // is passed over.
  if (!dir) return {};
  while (dirent* entry = readdir(dir.get())) {
    if (!IsDiscFileName(entry->d_name)) continue;
    const std::string file = folder + "/" + entry->d_name;
    struct stat info {};
    // What a link leads to is what libdvdread would open.
    if (stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return file;
  }
  return {};
}

}  // namespace

std::string OddDiscFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  // An image file or a block device has no folder to search.
  if (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) return {};
  if (!S_ISDIR(info.st_mode)) return path;
  for (const std::string& folder : {path, path + "/VIDEO_TS", path + "/video_ts"})
    if (std::string odd = OddFileInFolder(folder); !odd.empty()) return odd;
  return {};
}

}  // namespace ffmedia
