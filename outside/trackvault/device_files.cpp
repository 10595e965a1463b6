/*
 * Helpers for paths and files that report a failure only as zero bytes or false, without a reason.
 * The folder walk does not follow links, whereas the two type tests do.
 */
#include "outside/trackvault/device_files.h"

#include <dirent.h>
#include <sys/stat.h>

namespace trackvault {

std::uint64_t FolderBytes(const std::string& folder, int depth) {
  // A call with depth 0 reads folders down to depth 8; one at depth 9 adds nothing.
  if (depth > 8) return 0;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  std::uint64_t total = 0;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    struct stat info;
    // A link is neither a folder nor a regular file here, so it adds no bytes and cannot lead the
    // walk round in a loop.
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode))
      total += FolderBytes(path, depth + 1);
    else if (S_ISREG(info.st_mode))
      total += static_cast<std::uint64_t>(info.st_size);
  }
  closedir(dir);
  return total;
}

std::string Stem(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  // Only the last extension goes: "a/b.tar.gz" gives "b.tar", while ".hidden" stays whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool IsRegularFile(const std::string& path, std::uint64_t* size) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Set only on success; after false the caller's value is unchanged.
  if (size != nullptr) *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace trackvault
