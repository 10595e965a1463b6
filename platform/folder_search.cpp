/*
 * Reads a folder entry by entry, keeps the names fnmatch accepts, derives attribute bits from stat
 * and a leading dot, and sorts the result by name.
 */
#include "platform/folder_search.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

namespace platform {

bool MatchesPattern(const std::string& name, const std::string& pattern) {
  // FNM_PERIOD is not set, so a wildcard also matches a leading dot.
  return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

std::vector<FoundFile> FindFiles(const std::string& folder, const std::string& pattern) {
  std::vector<FoundFile> found;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return found;
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!MatchesPattern(name, pattern)) continue;
    struct stat info {};
    std::uint32_t attributes = kAttributeNormal;
    // stat follows links, so a link to a folder counts as a folder; if it fails, as for a dangling
    // link, the entry stays kAttributeNormal.
    if (stat((base + name).c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) {
        attributes = kAttributeDirectory;
      } else if ((info.st_mode & S_IWUSR) == 0) {
        attributes = kAttributeReadOnly;
      }
    }
    // Added to the other bits: a folder ".cache" gets 0x10 | 0x02 = 0x12, while "." and ".." are
    // exempt.
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= kAttributeHidden;
    found.push_back({name, attributes});
  }
  closedir(dir);
  std::sort(found.begin(), found.end(),
            [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return found;
}

}  // namespace platform
