#include "platform/temp_folder.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {

std::string MakePrivateTempFolder(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string folder = (base && base[0] == '/') ? base : "/tmp";
  if (folder.back() != '/') folder += '/';
  std::string clean;
  for (char c : prefix) clean += (c == '/' || c == '\0') ? '_' : c;
  std::string templ = folder + clean + ".XXXXXX";
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return {};  // mkdtemp creates it with mode 0700
  return std::string(buffer.data()) + "/";
}

namespace {
// nftw takes no user pointer: the flag is per thread so removals on several threads stay apart.
thread_local bool removeFailed = false;

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
  int result = (type == FTW_DP) ? rmdir(path) : unlink(path);
  if (result != 0) removeFailed = true;
  return 0;
}
}  // namespace

bool RemoveTree(const std::string& path) {
  if (path.empty()) return false;
  std::string target = path;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  struct stat info {};
  if (lstat(target.c_str(), &info) != 0) return true;
  if (!S_ISDIR(info.st_mode)) return unlink(target.c_str()) == 0;
  // FTW_PHYS: links are reported as links and removed, not followed.
  removeFailed = false;
  nftw(target.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
  return !removeFailed;
}

}  // namespace platform
