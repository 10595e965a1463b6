#include "outside/trackvault/gpod_check.h"

#include <gpod/itdb.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

#include "platform/helper_process.h"

namespace trackvault {
namespace {

constexpr const char* kCheckerName = "gpodcheck";
// A sound photo database of thousands of pictures parses well within this.
constexpr std::chrono::milliseconds kPhotoCheckDeadline{5000};
// A track database of tens of thousands of tracks parses in well under a second, in a few from
// a slow device; libgpod runs on for minutes over some damaged ones.
constexpr std::chrono::milliseconds kTrackCheckDeadline{10000};
// Track databases remembered as sound: every load of a device, and the read after each write,
// would check it again.
constexpr std::size_t kRememberedDatabases = 16;

// `shown`: the file named in a reason when the checker named none.
bool RunCheck(const char* what, const std::string& path, const std::string& shown,
              std::chrono::milliseconds deadline, const std::string& kindOfCheck, std::string* reason) {
  platform::HelperResult result = platform::RunBundledHelper(kCheckerName, {what, path}, deadline);
  if (result.Succeeded() && result.output.find("\nok") != std::string::npos) return true;
  if (reason != nullptr) {
    const std::string refused = result.LastLine("refused ");
    if (result.outcome == platform::HelperResult::Outcome::kExited && !refused.empty()) {
      *reason = refused;
    } else {
      std::string file = result.LastLine("check ");
      *reason =
          (file.empty() ? shown : file) + ": the " + kindOfCheck + " check ended with " + result.Describe();
    }
  }
  return false;
}

std::string Stamp(const std::string& file) {
  struct stat info;
  if (stat(file.c_str(), &info) != 0) return "-";
  return std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_dev) + "." +
         std::to_string(info.st_ino);
}

// What identifies the files the parse reads: the database, and for an iPod folder its artwork
// database too. Empty when there is no database file to identify.
std::string Signature(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return {};
  if (!S_ISDIR(info.st_mode)) return S_ISREG(info.st_mode) ? path + "|" + Stamp(path) : std::string();
  gchar* database = itdb_get_itunesdb_path(path.c_str());
  if (database == nullptr) return {};
  std::string signature = path + "|" + Stamp(database);
  g_free(database);
  if (gchar* artwork = itdb_get_artworkdb_path(path.c_str())) {
    signature.append("|").append(Stamp(artwork));  // not "|" + ...: GCC 12 -O3 warns (-Wrestrict)
    g_free(artwork);
  }
  return signature;
}

std::mutex soundMutex;  // guards sound
std::deque<std::string> sound;

void Remember(const std::string& signature) {
  std::lock_guard lock(soundMutex);
  if (std::find(sound.begin(), sound.end(), signature) != sound.end()) return;
  sound.push_back(signature);
  if (sound.size() > kRememberedDatabases) sound.pop_front();
}

}  // namespace

bool PhotoDatabasePassesCheck(const std::string& root, std::string* reason) {
  gchar* database = itdb_get_photodb_path(root.c_str());
  const std::string shown = database != nullptr ? database : root;
  g_free(database);
  return RunCheck("photos", root, shown, kPhotoCheckDeadline, "photo database", reason);
}

bool CheckTrackDatabaseInChild(const std::string& path, std::string* reason) {
  struct stat info;
  gchar* database = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
                        ? itdb_get_itunesdb_path(path.c_str())
                        : nullptr;
  const std::string shown = database != nullptr ? database : path;
  g_free(database);
  return RunCheck("tracks", path, shown, kTrackCheckDeadline, "track database", reason);
}

bool TrackDatabasePassesCheck(const std::string& path, std::string* reason) {
  const std::string signature = Signature(path);
  if (!signature.empty()) {
    std::lock_guard lock(soundMutex);
    if (std::find(sound.begin(), sound.end(), signature) != sound.end()) return true;
  }
  if (!CheckTrackDatabaseInChild(path, reason)) return false;
  // Signed again after the check: files that changed while they were checked are checked next time.
  if (!signature.empty() && Signature(path) == signature) Remember(signature);
  return true;
}

void RememberSoundTrackDatabase(const std::string& path) {
  const std::string signature = Signature(path);
  if (!signature.empty()) Remember(signature);
}

}  // namespace trackvault
