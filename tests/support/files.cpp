/*
 * Reads, writes and lists files for tests through streams and POSIX directory calls. Failures
 * raise no error: they leave an empty result, a skipped entry or an unwritten file.
 */
#include "tests/support/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace testsupport {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void WalkFiles(const std::string& folder, const std::function<void(const std::string&)>& found) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat info {};
    // lstat describes a link itself, so a link to a folder goes to `found` as a file and a cycle
    // of links cannot make the recursion endless.
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode))
      WalkFiles(path, found);
    else
      found(path);
  }
  closedir(dir);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

void WriteMountTable(const std::string& path, const std::vector<std::string>& points,
                     const std::string& type) {
  std::string text;
  for (std::string point : points) {
    // The inserted text holds no space, so each pass leaves one fewer and the loop ends: "/a b"
    // becomes "/a\040b", which keeps the point a single field of its line.
    for (std::size_t at; (at = point.find(' ')) != std::string::npos;) point.replace(at, 1, "\\040");
    text += "/dev/x " + point + " " + type + " ro 0 0\n";
  }
  WriteFile(path, text);
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..")) names.push_back(entry->d_name);
    closedir(dir);
  }
  // readdir promises no order, so sorting makes listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
