#include "outside/ffmedia/disc_check.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/helper_process.h"
#include "platform/recent_signatures.h"

namespace ffmedia {
namespace {

constexpr const char* kCheckerName = "disccheck";
// A sound disc's IFO files parse in milliseconds; a child still busy after this is stuck.
constexpr std::chrono::milliseconds kCheckDeadline{5000};
// Discs remembered as sound: a probe of every title opens the disc again.
constexpr std::size_t kRememberedDiscs = 16;

// What identifies the disc's structure: the size and time of every IFO and BUP file (or of an
// image file). A change to any of them means a new check.
std::string Signature(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return {};
  auto stamp = [](const struct stat& s) {
    return std::to_string(s.st_size) + ":" + std::to_string(s.st_mtim.tv_sec) + "." +
           std::to_string(s.st_mtim.tv_nsec) + ":" + std::to_string(s.st_ino);
  };
  std::string signature = path + "|" + stamp(info);
  if (!S_ISDIR(info.st_mode)) return signature;
  std::vector<std::string> entries;
  for (const std::string& folder : {path, path + "/VIDEO_TS", path + "/video_ts"}) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) continue;
    while (dirent* entry = readdir(dir)) {
      std::size_t length = std::strlen(entry->d_name);
      if (length < 4) continue;
      const char* tail = entry->d_name + length - 4;
      if (strcasecmp(tail, ".IFO") != 0 && strcasecmp(tail, ".BUP") != 0) continue;
      std::string file = folder + "/" + entry->d_name;
      struct stat fileInfo;
      if (stat(file.c_str(), &fileInfo) == 0) entries.push_back(file + "=" + stamp(fileInfo));
    }
    closedir(dir);
  }
  std::sort(entries.begin(), entries.end());
  for (const std::string& entry : entries) signature += "|" + entry;
  return signature;
}

platform::RecentSignatures passed(kRememberedDiscs);

}  // namespace

bool CheckDiscInChild(const std::string& path, std::string* log) {
  platform::HelperResult result = platform::RunBundledHelper(kCheckerName, {path}, kCheckDeadline);
  if (result.CheckerPassed()) return true;
  if (log) *log += "dvdread: disc refused: " + result.CheckerReason(path, "disc") + "\n";
  return false;
}

bool DiscPassesCheck(const std::string& path, std::string* log) {
  const std::string signature = Signature(path);
  if (passed.Contains(signature)) return true;
  if (!CheckDiscInChild(path, log)) return false;
  // Signed again after the check: a disc that changed while it was checked is checked next time.
  if (Signature(path) == signature) passed.Add(signature);
  return true;
}

}  // namespace ffmedia
