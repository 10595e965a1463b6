#include "outside/trackvault/gpod_check.h"

#include <gpod/itdb.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>

#include "outside/trackvault/checked_databases.h"
#include "outside/trackvault/database_signature.h"
#include "platform/helper_process.h"

namespace trackvault {
namespace {

constexpr const char* kCheckerName = "gpodcheck";
// A sound photo database of thousands of pictures parses well within this.
constexpr std::chrono::milliseconds kPhotoCheckDeadline{5000};
// A track database of tens of thousands of tracks parses in well under a second, in a few from
// a slow device; libgpod runs on for minutes over some damaged ones.
constexpr std::chrono::milliseconds kTrackCheckDeadline{10000};

// `shown`: the file named in a reason when the checker named none.
bool RunCheck(const char* what, const std::string& path, const std::string& shown,
              std::chrono::milliseconds deadline, const std::string& kindOfCheck, std::string* reason) {
  platform::HelperResult result = platform::RunBundledHelper(kCheckerName, {what, path}, deadline);
  if (result.CheckerPassed()) return true;
  if (reason != nullptr) *reason = result.CheckerReason(shown, kindOfCheck);
  return false;
}

// Runs `check` unless the files of the `kind` parse of `path` passed it before, in this run or an
// earlier one, and notes them when they pass.
bool PassesRemembered(ParseKind kind, const std::string& path, const std::function<bool()>& check) {
  const std::optional<DatabaseSignature> before = SignDatabase(kind, path, false);
  std::optional<DatabaseSignature> digested;
  // Sizes no remembered database has tell a new one without reading it.
  if (before && SizesOfACheckedDatabase(before->sizes)) {
    digested = SignDatabase(kind, path, true);
    if (digested && DatabaseWasChecked(*digested)) return true;
  }
  if (!check()) return false;
  // Signed again after the check: files that changed while they were checked are checked next time.
  if (before) {
    const std::optional<DatabaseSignature> after = SignDatabase(kind, path, true);
    if (after && after->stamps == before->stamps && (!digested || digested->digest == after->digest))
      NoteCheckedDatabase(*after);
  }
  return true;
}

}  // namespace

bool PhotoDatabasePassesCheck(const std::string& root, std::string* reason) {
  return PassesRemembered(ParseKind::kPhotos, root, [&] {
    gchar* database = itdb_get_photodb_path(root.c_str());
    const std::string shown = database != nullptr ? database : root;
    g_free(database);
    return RunCheck("photos", root, shown, kPhotoCheckDeadline, "photo database", reason);
  });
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
  return PassesRemembered(ParseKind::kTracks, path, [&] { return CheckTrackDatabaseInChild(path, reason); });
}

void RememberSoundTrackDatabase(const std::string& path) {
  if (const std::optional<DatabaseSignature> signature = SignDatabase(ParseKind::kTracks, path, true))
    NoteCheckedDatabase(*signature);
}

}  // namespace trackvault
