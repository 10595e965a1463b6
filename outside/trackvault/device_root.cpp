/*
 * Reaches a device's files through one descriptor of its top folder instead of through absolute
 * paths. Opening goes through OpenBeneath, which checks the path and has the kernel refuse links;
 * OpenFile adds the check for a regular file. Calls that act on a name (stat, remove, rename,
 * link, make a folder) first get the parent's descriptor from OpenParent and then use the *at
 * functions on the last component. The larger operations are built from these, and where they
 * clean up after a failure they keep the errno of the first error.
 */
#include "outside/trackvault/device_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "outside/trackvault/atomic_file.h"

namespace trackvault {

namespace {

// Empty components are dropped: "a//b/" gives "a" and "b", and "" gives none. "/a" gives "a" as
// well, so an absolute path has to be recognised before the split.
std::vector<std::string> Components(const std::string& relative) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (begin <= relative.size()) {
    std::size_t end = relative.find('/', begin);
    if (end == std::string::npos) end = relative.size();
    if (end > begin) parts.push_back(relative.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

// One component at a time, each folder opened without following a link: for kernels without
// openat2. A link as the last component fails with ELOOP (or ENOTDIR for a folder).
int OpenByComponents(int root, const std::vector<std::string>& parts, int flags, mode_t mode) {
  // No components means the root itself; opening "." gives the caller a descriptor of its own to
  // close.
  if (parts.empty()) return openat(root, ".", flags | O_CLOEXEC);
  int folder = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    // O_PATH is enough for a folder that is only passed through, and does not need read permission
    // on it.
    const int next = openat(folder, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int saved = errno;
    // The root's descriptor belongs to the caller, so only the folders opened in this loop are
    // closed. errno is put back because close may change it.
    if (folder != root) close(folder);
    errno = saved;
    if (next < 0) return -1;
    folder = next;
  }
  const int fd = openat(folder, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  const int saved = errno;
  if (folder != root) close(folder);
  errno = saved;
  return fd;
}

}  // namespace

bool IsPlainRelativePath(const std::string& relative) {
  if (!relative.empty() && relative.front() == '/') return false;
  for (const std::string& part : Components(relative))
    if (part == "." || part == "..") return false;
  return true;
}

// path_ is declared before fd_ and so is ready, slash included, when open uses it. An empty root
// stays empty and opens nothing; with a slash added it would name the system's own root.
DeviceRoot::DeviceRoot(const std::string& root)
    : path_(root.empty() || root.back() == '/' ? root : root + "/"),
      fd_(root.empty() ? -1 : open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

std::string DeviceRoot::Relative(const std::string& absolute) const {
  // The trailing slash in path_ keeps neighbours apart: with the root "/mnt/ipod/", "/mnt/ipod2/x"
  // does not match. The root itself is not longer than path_ and gives an empty answer.
  if (absolute.size() <= path_.size() || absolute.compare(0, path_.size(), path_) != 0) return {};
  return absolute.substr(path_.size());
}

platform::UniqueFd DeviceRoot::OpenBeneath(const std::string& relative, int flags, mode_t mode) const {
  if (!fd_ || !IsPlainRelativePath(relative)) {
    errno = fd_ ? EINVAL : EBADF;
    return platform::UniqueFd();
  }
  const std::vector<std::string> parts = Components(relative);
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
  // openat2 fails with EINVAL for a mode without O_CREAT, where openat would ignore it.
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  // An empty path would fail with ENOENT, so the root is opened as ".".
  const std::string path = parts.empty() ? std::string(".") : relative;
  const long fd = syscall(SYS_openat2, fd_.get(), path.c_str(), &how, sizeof how);
  // Only a missing system call leads to the fallback. Any other error, such as ELOOP for a link,
  // is the answer and must not be tried again another way.
  if (fd >= 0 || errno != ENOSYS) return platform::UniqueFd(static_cast<int>(fd));
  return platform::UniqueFd(OpenByComponents(fd_.get(), parts, flags, mode));
}

platform::UniqueFd DeviceRoot::OpenFile(const std::string& relative, int flags, mode_t mode) const {
  // Without O_NONBLOCK, opening a FIFO waits for its other end.
  platform::UniqueFd fd = OpenBeneath(relative, flags | O_NONBLOCK, mode);
  if (!fd) return fd;
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return platform::UniqueFd();
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return platform::UniqueFd();
  }
  // Once the file is known to be regular, O_NONBLOCK is taken off again unless the caller asked
  // for it.
  if ((flags & O_NONBLOCK) == 0) fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

platform::UniqueFd DeviceRoot::OpenFolder(const std::string& relative) const {
  return OpenBeneath(relative, O_RDONLY | O_DIRECTORY, 0);
}

platform::UniqueFd DeviceRoot::OpenParent(const std::string& relative, std::string* name) const {
  const std::vector<std::string> parts = Components(relative);
  if (parts.empty() || !IsPlainRelativePath(relative)) {
    errno = EINVAL;
    return platform::UniqueFd();
  }
  *name = parts.back();
  std::string parent;
  // "iPod_Control/iTunes/iTunesDB" gives the parent "iPod_Control/iTunes" and the name "iTunesDB".
  // A single component leaves the parent empty, which OpenBeneath takes as the root.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent += (i == 0 ? "" : "/") + parts[i];
  return OpenBeneath(parent, O_PATH | O_DIRECTORY, 0);
}

bool DeviceRoot::Stat(const std::string& relative, struct stat* info) const {
  std::string name;
  platform::UniqueFd parent = OpenParent(relative, &name);
  return parent && fstatat(parent.get(), name.c_str(), info, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {

bool IsRegularAt(int folder, const std::string& name) {
  struct stat info {};
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISREG(info.st_mode)) return true;
  // fstatat succeeded and set no errno, so the refusal needs one of its own.
  errno = EINVAL;
  return false;
}

}  // namespace

bool DeviceRoot::RemoveFile(const std::string& relative) const {
  std::string name;
  platform::UniqueFd parent = OpenParent(relative, &name);
  return parent && IsRegularAt(parent.get(), name) && unlinkat(parent.get(), name.c_str(), 0) == 0;
}

bool DeviceRoot::Rename(const std::string& from, const std::string& to) const {
  std::string fromName, toName;
  platform::UniqueFd fromParent = OpenParent(from, &fromName);
  if (!fromParent || !IsRegularAt(fromParent.get(), fromName)) return false;
  platform::UniqueFd toParent = OpenParent(to, &toName);
  // A link at the new name is itself replaced, not followed. A folder there makes the call fail,
  // as a file cannot be renamed over one.
  return toParent && renameat(fromParent.get(), fromName.c_str(), toParent.get(), toName.c_str()) == 0;
}

bool DeviceRoot::Link(const std::string& from, const std::string& to) const {
  std::string fromName, toName;
  platform::UniqueFd fromParent = OpenParent(from, &fromName);
  if (!fromParent || !IsRegularAt(fromParent.get(), fromName)) return false;
  platform::UniqueFd toParent = OpenParent(to, &toName);
  // Unlike a rename, linkat fails with EEXIST when the new name is taken.
  return toParent && linkat(fromParent.get(), fromName.c_str(), toParent.get(), toName.c_str(), 0) == 0;
}

bool DeviceRoot::SyncFolder(const std::string& relative) const {
  platform::UniqueFd folder = OpenFolder(relative);
  if (!folder || fsync(folder.get()) != 0) return false;
  return folder.Close();
}

bool DeviceRoot::SyncFileSystems(const std::vector<std::string>& folders) const {
  // The root's own descriptor is a path only, which syncfs does not take. A folder mounted
  // from elsewhere gets a flush of its own file system.
  std::set<dev_t> flushed;
  // Round 0 is the root and round i is folders[i - 1], so two folders make three rounds.
  for (std::size_t i = 0; i <= folders.size(); ++i) {
    platform::UniqueFd folder = OpenFolder(i == 0 ? std::string() : folders[i - 1]);
    struct stat info {};
    if (!folder || fstat(folder.get(), &info) != 0) return false;
    // insert reports false in second for a file system already flushed, and syncfs is then
    // skipped.
    if (flushed.insert(info.st_dev).second && syncfs(folder.get()) != 0) return false;
    if (!folder.Close()) return false;
  }
  return true;
}

bool DeviceRoot::ReadFile(const std::string& relative, std::size_t limit, std::string* content) const {
  platform::UniqueFd fd = OpenFile(relative, O_RDONLY);
  struct stat info {};
  if (!fd || fstat(fd.get(), &info) != 0) return false;
  if (static_cast<std::uint64_t>(info.st_size) > limit) {
    errno = EFBIG;
    return false;
  }
  // A refusal above leaves the caller's string as it was; a failure from here on may leave part of
  // the file in it.
  content->clear();
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    // A file that grows while it is read is still held to the limit.
    if (content->size() + static_cast<std::size_t>(got) > limit) {
      errno = EFBIG;
      return false;
    }
    content->append(buffer, static_cast<std::size_t>(got));
  }
}

bool DeviceRoot::CopyFile(const std::string& from, const std::string& to) const {
  platform::UniqueFd in = OpenFile(from, O_RDONLY);
  if (!in) return false;
  // With O_EXCL an existing file ends the call here, so the clean-up below removes only a file
  // this call made.
  platform::UniqueFd out = OpenFile(to, O_WRONLY | O_CREAT | O_EXCL);
  if (!out) return false;
  bool ok = CopyFdInto(in.get(), out.get()) && fsync(out.get()) == 0;
  // Close stands first so that it runs even after a failed copy.
  ok = out.Close() && ok;
  if (!ok) {
    const int saved = errno;
    RemoveFile(to);
    errno = saved;
  }
  return ok;
}

bool DeviceRoot::WriteFile(const std::string& relative, const std::string& content) const {
  static std::mutex generatorMutex;  // guards generator
  static std::mt19937_64 generator{std::random_device{}()};
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr int kAttempts = 16;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string temporary = relative + ".";
    {
      std::lock_guard lock(generatorMutex);
      // sizeof counts the terminating zero, so one is taken off: the index runs from 0 to 61 over
      // the 62 characters.
      for (int i = 0; i < 6; ++i) temporary += kLetters[generator() % (sizeof kLetters - 1)];
    }
    platform::UniqueFd fd = OpenFile(temporary, O_WRONLY | O_CREAT | O_EXCL);
    // Only a name already in use is worth another try; after the last attempt the call fails with
    // EEXIST.
    if (!fd && errno == EEXIST) continue;
    if (!fd) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < content.size();) {
      const ssize_t n = write(fd.get(), content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A write that takes nothing counts as a failure, or the loop might never end.
      if (n <= 0)
        ok = false;
      else
        done += static_cast<std::size_t>(n);
    }
    ok = ok && fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    // The rename waits for the flush and the close, so the old content keeps its name until the
    // new one is complete.
    ok = ok && Rename(temporary, relative);
    if (!ok) {
      const int saved = errno;
      RemoveFile(temporary);
      errno = saved;
    }
    return ok;
  }
  return false;
}

bool DeviceRoot::Truncate(const std::string& relative, off_t size) const {
  // Opened for reading: cutting a file needs no room, and a full device still takes it. The cut
  // goes through the descriptor's own name, to the very file opened beneath the root.
  platform::UniqueFd fd = OpenFile(relative, O_RDONLY);
  struct stat info {};
  if (!fd || fstat(fd.get(), &info) != 0) return false;
  // A file is never made longer here: with 100 bytes and a size of 200 it is left alone.
  if (info.st_size <= size) return fd.Close();
  // ftruncate refuses a descriptor opened for reading only, while truncate goes by the permissions
  // of the file that the name leads to.
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  const bool ok = truncate(self.c_str(), size) == 0 && fsync(fd.get()) == 0;
  return fd.Close() && ok;
}

bool DeviceRoot::MakeFolder(const std::string& relative, mode_t mode) const {
  std::string name;
  platform::UniqueFd parent = OpenParent(relative, &name);
  return parent && mkdirat(parent.get(), name.c_str(), mode) == 0;
}

std::vector<DeviceRoot::Entry> DeviceRoot::List(const std::string& folder) const {
  std::vector<Entry> entries;
  platform::UniqueFd fd = OpenFolder(folder);
  if (!fd) return entries;
  // fdopendir takes over the descriptor it is given and closedir closes it. The copy leaves fd
  // usable for fstatat below.
  const int listing = dup(fd.get());
  if (listing < 0) return entries;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listing), closedir);
  if (!dir) {
    close(listing);
    return entries;
  }
  while (dirent* item = readdir(dir.get())) {
    Entry entry{item->d_name};
    if (entry.name == "." || entry.name == "..") continue;
    unsigned char type = item->d_type;
    // Some file systems do not report the type while listing, so the entry itself is looked at.
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (fstatat(fd.get(), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      // DT_LNK stands here for whatever is neither a folder nor a regular file; it only has to
      // leave both flags false.
      type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
    }
    entry.folder = type == DT_DIR;
    entry.regular = type == DT_REG;
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace trackvault
