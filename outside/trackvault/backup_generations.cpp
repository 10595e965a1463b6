#include "outside/trackvault/backup_generations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "outside/trackvault/atomic_file.h"
#include "outside/trackvault/backup_origin.h"
#include "outside/trackvault/batch_journal.h"

namespace trackvault {

namespace {

constexpr const char* kTemporarySuffix = ".XXXXXX";
constexpr std::size_t kTemporaryLetters = 6;
// The oldest generation while a backup is being put in place.
constexpr const char* kDroppedSuffix = ".dropped";

std::string Generation(const std::string& newest, int n) {
  return n == 0 ? newest : newest + "." + std::to_string(n);
}

bool IsRegular(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Writes a complete, flushed file beside `path` under a temporary name; empty on failure,
// with nothing left.
template <class Write>
std::string WriteTemporary(const std::string& path, Write write) {
  std::string pattern = path + kTemporarySuffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return {};
  bool ok = write(fd) && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) return name.data();
  unlink(name.data());
  return {};
}

// Moves generation n to n + 1 with its side file; a generation without one leaves none below.
bool MoveDown(const std::string& newest, int n) {
  const std::string from = Generation(newest, n), to = Generation(newest, n + 1);
  if (!IsRegular(from)) return true;
  if (std::rename(from.c_str(), to.c_str()) != 0) return false;
  const std::string fromOrigin = OriginFileOf(from), toOrigin = OriginFileOf(to);
  if (IsRegular(fromOrigin))
    std::rename(fromOrigin.c_str(), toOrigin.c_str());
  else
    unlink(toOrigin.c_str());
  return true;
}

void MoveUp(const std::string& newest, int n) {
  const std::string from = Generation(newest, n), to = Generation(newest, n - 1);
  if (!IsRegular(from) || std::rename(from.c_str(), to.c_str()) != 0) return;
  if (IsRegular(OriginFileOf(from))) std::rename(OriginFileOf(from).c_str(), OriginFileOf(to).c_str());
}

}  // namespace

bool BackupWithGenerations(int databaseFd, const std::string& newest, const std::string& originText) {
  std::uint64_t size = 0, hash = 0;
  if (lseek(databaseFd, 0, SEEK_SET) != 0 || !StampOfFd(databaseFd, &size, &hash)) return false;
  const std::string copy = WriteTemporary(newest, [databaseFd](int fd) {
    return lseek(databaseFd, 0, SEEK_SET) == 0 && CopyFdInto(databaseFd, fd);
  });
  if (copy.empty()) return false;
  // Only a copy that holds what the database held counts as a good one.
  std::uint64_t copySize = 0, copyHash = 0;
  if (!StampOfFile(copy, &copySize, &copyHash) || copySize != size || copyHash != hash) {
    unlink(copy.c_str());
    return false;
  }
  const std::string origin = WriteTemporary(OriginFileOf(newest), [&originText](int fd) {
    for (std::size_t done = 0; done < originText.size();) {
      ssize_t n = write(fd, originText.data() + done, originText.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  });
  // The oldest generation is only moved aside until the new copy is in place, so that a failed
  // step puts every generation back as it was.
  const std::string oldest = Generation(newest, kBackupGenerations - 1), aside = oldest + kDroppedSuffix;
  bool ok = !IsRegular(oldest) || std::rename(oldest.c_str(), aside.c_str()) == 0;
  if (ok && IsRegular(OriginFileOf(oldest)))
    std::rename(OriginFileOf(oldest).c_str(), OriginFileOf(aside).c_str());
  int moved = kBackupGenerations - 1;
  while (ok && moved > 0 && MoveDown(newest, moved - 1)) --moved;
  if (ok && moved == 0 && std::rename(copy.c_str(), newest.c_str()) == 0) {
    if (origin.empty() || std::rename(origin.c_str(), OriginFileOf(newest).c_str()) != 0)
      unlink(OriginFileOf(newest).c_str());  // a backup without its origin asks before a restore
    unlink(aside.c_str());
    unlink(OriginFileOf(aside).c_str());
    return true;
  }
  if (ok) {
    for (int n = moved + 1; n < kBackupGenerations; ++n) MoveUp(newest, n);
    if (IsRegular(aside)) std::rename(aside.c_str(), oldest.c_str());
    if (IsRegular(OriginFileOf(aside)))
      std::rename(OriginFileOf(aside).c_str(), OriginFileOf(oldest).c_str());
  }
  unlink(copy.c_str());
  if (!origin.empty()) unlink(origin.c_str());
  return false;
}

void RemoveBackupLeftovers(const std::string& folder) {
  // Backups are only ever written into a real folder: one that is a link leads to files that are
  // not ours, and nothing there is removed.
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const int at = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (at < 0) return;
  const int listing = dup(at);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(listing < 0 ? nullptr : fdopendir(listing), closedir);
  if (!dir) {
    if (listing >= 0) close(listing);
    close(at);
    return;
  }
  auto isRegular = [at](const std::string& name) {
    struct stat info {};
    return fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
  };
  const std::vector<std::string> shapes = {"itunesdb.", "itunesdb.origin."};
  const std::string origin = OriginFileOf("");
  std::vector<std::string> found;
  while (dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.size() <= kTemporaryLetters + origin.size()) continue;
    const bool sideFile = name.compare(name.size() - origin.size(), origin.size(), origin) == 0;
    const std::string head = name.substr(0, name.size() - kTemporaryLetters);
    const bool letters = std::all_of(name.end() - kTemporaryLetters, name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    const bool shaped = std::any_of(shapes.begin(), shapes.end(), [&head](const std::string& shape) {
      return head.size() >= shape.size() &&
             head.compare(head.size() - shape.size(), shape.size(), shape) == 0;
    });
    // The oldest generation of a backup cut short, after its new copy was already complete.
    const bool dropped =
        name.find("itunesdb.") != std::string::npos &&
        (name.ends_with(kDroppedSuffix) || name.ends_with(std::string(kDroppedSuffix) + origin));
    // A side file whose backup a kill moved away.
    const bool orphan = sideFile && name.find("itunesdb") != std::string::npos &&
                        !isRegular(name.substr(0, name.size() - origin.size()));
    if (((letters && shaped && !sideFile) || dropped || orphan) && isRegular(name)) found.push_back(name);
  }
  for (const std::string& name : found) unlinkat(at, name.c_str(), 0);
  close(at);
}

}  // namespace trackvault
