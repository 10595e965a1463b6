#include "outside/trackvault/batch_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace trackvault {

namespace {

constexpr const char* kJournalHeader = "TrackVault batch 1\n";
constexpr const char* kJournalBegun = "B\n";
// FNV-1a, 64 bits: a change of content, not an attacker, is what it must notice.
constexpr std::uint64_t kHashStart = 14695981039346656037ull;
constexpr std::uint64_t kHashPrime = 1099511628211ull;

bool WriteAllFlushed(const std::string& file, int flags, const std::string& text) {
  int fd = open(file.c_str(), flags | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

}  // namespace

bool BatchJournal::Begin(const std::vector<std::string>& kept) {
  std::string opening = kJournalHeader;
  for (const std::string& path : kept)
    if (!path.empty() && path.find('\n') == std::string::npos) opening += "K " + path + "\n";
  opening += kJournalBegun;
  open_ = WriteAllFlushed(file_, O_CREAT | O_TRUNC, opening);
  return open_;
}

bool BatchJournal::Append(char kind, const std::string& text) {
  if (!open_ || text.empty() || text.find('\n') != std::string::npos) return false;
  return WriteAllFlushed(file_, O_APPEND, std::string(1, kind) + " " + text + "\n");
}

bool BatchJournal::NoteStamp(std::uint64_t size, std::uint64_t hash) {
  if (!open_) return false;
  char line[64];
  std::snprintf(line, sizeof line, "O %" PRIu64 " %016" PRIx64 "\n", size, hash);
  return WriteAllFlushed(file_, O_APPEND, line);
}

bool BatchJournal::End() {
  if (!open_) return true;
  if (unlink(file_.c_str()) != 0 && errno != ENOENT) return false;
  open_ = false;
  return true;
}

JournalEntries BatchJournal::Read(const std::string& file) {
  JournalEntries entries;
  struct stat info {};
  if (lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return entries;
  entries.present = true;
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    std::string line = text.substr(begin, end - begin);
    if (line == "B") entries.begun = true;
    if (line.size() < 3 || line[1] != ' ') continue;
    std::string value = line.substr(2);
    if (line[0] == 'C') {
      entries.copied.push_back(value);
    } else if (line[0] == 'D') {
      entries.deleted.push_back(value);
    } else if (line[0] == 'K') {
      entries.kept.push_back(value);
    } else if (line[0] == 'O') {
      std::uint64_t size = 0, hash = 0;
      if (std::sscanf(value.c_str(), "%" SCNu64 " %" SCNx64, &size, &hash) == 2) {
        entries.hasStamp = true;
        entries.stampSize = size;
        entries.stampHash = hash;
      }
    }
  }
  return entries;
}

bool StampOfFile(const std::string& path, std::uint64_t* size, std::uint64_t* hash) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::uint64_t h = kHashStart, total = 0;
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) h = (h ^ static_cast<unsigned char>(buffer[i])) * kHashPrime;
    total += static_cast<std::uint64_t>(got);
  }
  close(fd);
  if (!ok) return false;
  *size = total;
  *hash = h;
  return true;
}

}  // namespace trackvault
