#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace trackvault {

// A device's folder, opened once. Every file of the device is reached relative to it, and no
// link on the way is followed (openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS, or one
// component at a time with O_NOFOLLOW where the kernel has no openat2), so that a device whose
// folders lead elsewhere never makes this program read, write or delete outside it. Paths are
// relative ("iPod_Control/iTunes/iTunesDB"); one that is absolute or holds ".." is refused.
// Failures answer false or an empty descriptor, with errno set.
class DeviceRoot {
 public:
  // `root`: the folder the device is mounted on (that path itself may be reached through links).
  explicit DeviceRoot(const std::string& root);

  bool ok() const { return static_cast<bool>(fd_); }
  // With a trailing "/".
  const std::string& path() const { return path_; }
  // `absolute` below the root as a relative path; empty when it does not lie strictly below.
  std::string Relative(const std::string& absolute) const;

  // A regular file, opened with `flags` (O_CREAT creates it with `mode`). Opened without
  // blocking and looked at before use: a FIFO, a device node or a folder is refused (EINVAL) and
  // never waited on.
  platform::UniqueFd OpenFile(const std::string& relative, int flags, mode_t mode = 0644) const;
  // A folder, for listing and flushing; "" is the root itself.
  platform::UniqueFd OpenFolder(const std::string& relative) const;
  // What is there, the link itself when it is one (as lstat).
  bool Stat(const std::string& relative, struct stat* info) const;
  // Removes a regular file; anything else is left (EINVAL).
  bool RemoveFile(const std::string& relative) const;
  // Renames or links a regular file to a new name; whatever `to` names is replaced by a rename.
  bool Rename(const std::string& from, const std::string& to) const;
  bool Link(const std::string& from, const std::string& to) const;
  // Flushes a folder's entries to the device.
  bool SyncFolder(const std::string& relative) const;
  // Flushes everything written to the file system of the root and of each of `folders` (their
  // files' data and their folders' entries), one call per file system: a batch's many files
  // cost one slow flush, not one each.
  bool SyncFileSystems(const std::vector<std::string>& folders) const;
  // Reads a whole regular file; one larger than `limit` is not read (EFBIG).
  bool ReadFile(const std::string& relative, std::size_t limit, std::string* content) const;
  // Copies a regular file to a new one, flushed; a failed copy leaves no new file.
  bool CopyFile(const std::string& from, const std::string& to) const;
  // Writes `content` complete and flushed under a temporary name beside `relative`
  // ("<name>.XXXXXX") and renames it over `relative`; a failed write leaves no new file.
  bool WriteFile(const std::string& relative, const std::string& content) const;
  // Cuts a regular file down to `size` (one already no larger is left), flushed; the file is
  // opened for reading only, as cutting it takes no room on the device.
  bool Truncate(const std::string& relative, off_t size) const;
  // Makes a folder; one that is there already answers EEXIST.
  bool MakeFolder(const std::string& relative, mode_t mode = 0755) const;

  // A folder's entries, each as it is (a link is a link, never what it leads to).
  struct Entry {
    std::string name;
    bool folder = false;
    bool regular = false;  // neither: a link, a FIFO, a device node, a socket
  };
  std::vector<Entry> List(const std::string& folder) const;

 private:
  // Opens `relative` beneath the root with `flags`, following no link.
  platform::UniqueFd OpenBeneath(const std::string& relative, int flags, mode_t mode) const;
  // The folder holding `relative` and its last component.
  platform::UniqueFd OpenParent(const std::string& relative, std::string* name) const;

  std::string path_;
  platform::UniqueFd fd_;
};

// Whether `relative` is a path this class accepts: relative, with no "." or ".." component.
bool IsPlainRelativePath(const std::string& relative);

}  // namespace trackvault
