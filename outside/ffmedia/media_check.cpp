#include "outside/ffmedia/media_check.h"

#include <sys/stat.h>

#include <chrono>

#include "platform/helper_process.h"
#include "platform/recent_signatures.h"

namespace ffmedia {
namespace {

constexpr const char* kCheckerName = "mediacheck";
// Reading a container and a few frames of each stream takes well under a second, a few from a
// slow disk.
constexpr std::chrono::milliseconds kCheckDeadline{10000};
// Files remembered as sound: a file added is probed again by the dialogs that convert it.
constexpr std::size_t kRememberedFiles = 64;

std::string Signature(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return path + "|" + std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_dev) + "." +
         std::to_string(info.st_ino);
}

platform::RecentSignatures passed(kRememberedFiles);

}  // namespace

bool MediaPassesCheck(const std::string& path, std::string* log) {
  const std::string signature = Signature(path);
  if (signature.empty()) {
    if (log) *log += "not a readable file: " + path + "\n";
    return false;
  }
  if (passed.Contains(signature)) return true;
  platform::HelperResult result = platform::RunBundledHelper(kCheckerName, {path}, kCheckDeadline);
  if (!result.CheckerPassed()) {
    if (log) *log += "media refused: " + result.CheckerReason(path, "media") + "\n";
    return false;
  }
  // Signed again after the check: a file that changed while it was read is read again next time.
  if (Signature(path) == signature) passed.Add(signature);
  return true;
}

}  // namespace ffmedia
