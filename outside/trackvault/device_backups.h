#pragma once

#include <string>

namespace trackvault {

// A device's automatic database backups in the program's work folder:
// <work folder>/backup/<name>.itunesdb with its older generations, and <name>.noautobackup
// while the device's switch is off. `name` is the device's name among the backups.
class DeviceBackups {
 public:
  // `folder`: the work folder; empty for none. Reads the device's switch from its marker and
  // removes what backups cut short left there.
  void SetWorkFolder(const std::string& folder, const std::string& name);
  bool autoBackup() const { return autoBackup_; }
  // Sets the switch and keeps it as the marker.
  void SetAutoBackup(bool on, const std::string& name);
  // Copies the database open as `databaseFd` in as the newest backup, with `originText` as its side file,
  // when the switch is on and there is a work folder. False when the copy failed, with the backup folder in
  // `folder`.
  bool Backup(int databaseFd, const std::string& name, const std::string& originText,
              std::string* folder) const;

 private:
  bool autoBackup_ = true;
  std::string workFolder_;
};

}  // namespace trackvault
