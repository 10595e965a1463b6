/*
 * Keeps the on/off switch and the copies of a device's database in one subfolder of the work
 * folder, which SetWorkFolder has to supply before the other calls can touch the disk.
 */
#include "outside/trackvault/device_backups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "outside/trackvault/backup_generations.h"
#include "outside/trackvault/safe_file_name.h"

namespace trackvault {

namespace {

constexpr const char* kBackupFolder = "backup";
constexpr const char* kBackupSuffix = ".itunesdb";
constexpr const char* kAutoBackupOffSuffix = ".noautobackup";

}  // namespace

void DeviceBackups::SetWorkFolder(const std::string& folder, const std::string& name) {
  workFolder_ = folder;
  if (workFolder_.empty()) return;
  if (workFolder_.back() != '/') workFolder_ += '/';
  // The switch is kept per device as a marker beside its backups.
  struct stat info;
  // Any lstat failure, a missing folder included, reads as on; a dangling link under the marker's
  // name still counts as off.
  autoBackup_ = lstat((workFolder_ + kBackupFolder + "/" + name + kAutoBackupOffSuffix).c_str(), &info) != 0;
  RemoveBackupLeftovers(workFolder_ + kBackupFolder + "/");
}

void DeviceBackups::SetAutoBackup(bool on, const std::string& name) {
  autoBackup_ = on;
  if (workFolder_.empty()) return;
  std::string folder = EnterSubFolder(workFolder_, kBackupFolder);
  if (folder.empty()) return;
  std::string marker = folder + name + kAutoBackupOffSuffix;
  if (autoBackup_) {
    unlink(marker.c_str());
  } else {
    // Only the marker's presence counts, so it stays empty, and without O_EXCL one already there
    // is no error.
    int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
}

// True means that nothing failed, not that a copy was made: a switch that is off or an unavailable
// folder also gives true.
bool DeviceBackups::Backup(int databaseFd, const std::string& name, const std::string& originText,
                           std::string* folder) const {
  if (!autoBackup_ || workFolder_.empty()) return true;
  *folder = EnterSubFolder(workFolder_, kBackupFolder);
  if (folder->empty()) return true;
  // Older generations are kept, so one bad write never replaces the last good copy.
  return BackupWithGenerations(databaseFd, *folder + name + kBackupSuffix, originText);
}

}  // namespace trackvault
