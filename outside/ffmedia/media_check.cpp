#include "outside/ffmedia/media_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

#include "platform/helper_process.h"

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

std::mutex passedMutex;  // guards passed
std::deque<std::string> passed;

}  // namespace

bool MediaPassesCheck(const std::string& path, std::string* log) {
  const std::string signature = Signature(path);
  if (signature.empty()) {
    if (log) *log += "not a readable file: " + path + "\n";
    return false;
  }
  {
    std::lock_guard lock(passedMutex);
    if (std::find(passed.begin(), passed.end(), signature) != passed.end()) return true;
  }
  platform::HelperResult result = platform::RunBundledHelper(kCheckerName, {path}, kCheckDeadline);
  if (!result.Succeeded() || result.output.find("\nok") == std::string::npos) {
    if (log) {
      std::string reason = result.LastLine("refused ");
      if (result.outcome != platform::HelperResult::Outcome::kExited || reason.empty())
        reason = path + ": the media check ended with " + result.Describe();
      *log += "media refused: " + reason + "\n";
    }
    return false;
  }
  // Signed again after the check: a file that changed while it was read is read again next time.
  if (Signature(path) == signature) {
    std::lock_guard lock(passedMutex);
    passed.push_back(signature);
    if (passed.size() > kRememberedFiles) passed.pop_front();
  }
  return true;
}

}  // namespace ffmedia
