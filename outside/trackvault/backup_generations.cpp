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

bool BackupWithGenerations(const std::string& database, const std::string& newest,
                           const std::string& originText) {
  std::uint64_t size = 0, hash = 0;
  if (!StampOfFile(database, &size, &hash)) return false;
  const std::string copy = WriteTemporary(newest, [&database](int fd) { return CopyInto(database, fd); });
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
  int moved = kBackupGenerations - 1;
  while (moved > 0 && MoveDown(newest, moved - 1)) --moved;
  if (moved == 0 && std::rename(copy.c_str(), newest.c_str()) == 0) {
    if (origin.empty() || std::rename(origin.c_str(), OriginFileOf(newest).c_str()) != 0)
      unlink(OriginFileOf(newest).c_str());  // a backup without its origin asks before a restore
    if (!origin.empty()) unlink(origin.c_str());
    return true;
  }
  // The generations go back where they were.
  for (int n = moved + 1; n < kBackupGenerations; ++n) MoveUp(newest, n);
  unlink(copy.c_str());
  if (!origin.empty()) unlink(origin.c_str());
  return false;
}

void RemoveBackupLeftovers(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return;
  const std::vector<std::string> shapes = {"itunesdb.", "itunesdb.origin."};
  const std::string origin = OriginFileOf("");
  std::vector<std::string> found;
  while (dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.size() <= kTemporaryLetters + origin.size()) continue;
    if (name.compare(name.size() - origin.size(), origin.size(), origin) == 0) continue;  // a side file
    const std::string head = name.substr(0, name.size() - kTemporaryLetters);
    const bool letters = std::all_of(name.end() - kTemporaryLetters, name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    const bool shaped = std::any_of(shapes.begin(), shapes.end(), [&head](const std::string& shape) {
      return head.size() >= shape.size() &&
             head.compare(head.size() - shape.size(), shape.size(), shape) == 0;
    });
    if (letters && shaped && IsRegular(folder + name)) found.push_back(folder + name);
  }
  for (const std::string& path : found) unlink(path.c_str());
}

}  // namespace trackvault
