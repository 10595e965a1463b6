#include "outside/trackvault/checked_databases.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>

#include "outside/trackvault/vault_log.h"
#include "platform/replace_file.h"
#include "platform/unique_fd.h"
#include "platform/user_data_folder.h"

namespace trackvault {

namespace {

// The first line names the format: a file that starts otherwise is not ours, or from a later
// version, and is passed over whole.
constexpr char kHeader[] = "TrackVault checked databases 1";
// Far above kCheckedDatabasesKept lines; a larger file is not read.
constexpr std::size_t kFileLimit = 64 * 1024;
constexpr std::size_t kDigestLength = 64;  // SHA-256 in hex
constexpr std::size_t kSizesLimit = 4096;

struct Entry {
  std::string sizes, digest;
  bool operator==(const Entry&) const = default;
};

std::mutex checkedMutex;  // guards remembered and every read and write of the file
std::deque<Entry> remembered;

bool Wellformed(const Entry& entry) {
  if (entry.sizes.empty() || entry.sizes.size() > kSizesLimit || entry.digest.size() != kDigestLength)
    return false;
  return entry.sizes.find_first_not_of("0123456789-/") == std::string::npos &&
         entry.digest.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void Keep(std::deque<Entry>* entries, const Entry& entry) {
  entries->erase(std::remove(entries->begin(), entries->end(), entry), entries->end());
  entries->push_back(entry);
  while (entries->size() > kCheckedDatabasesKept) entries->pop_front();
}

// The entries of the file; nothing for a file that is missing, no regular file, too large or
// not in this format. Lines that are not entries are passed over.
std::deque<Entry> ReadFileLocked(const std::string& file) {
  std::deque<Entry> entries;
  if (file.empty()) return entries;
  const platform::UniqueFd fd(open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return entries;
  struct stat info {};
  std::string content;
  if (fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) <= kFileLimit) {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(fd.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || content.size() + static_cast<std::size_t>(got) > kFileLimit) break;
      content.append(buffer, static_cast<std::size_t>(got));
    }
  }
  std::istringstream in(content);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return entries;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    Entry entry{line.substr(0, space), line.substr(space + 1)};
    if (Wellformed(entry)) Keep(&entries, entry);
  }
  return entries;
}

// Adds `entry` to what the file holds now (another run of the product may have added to it).
void WriteFileLocked(const std::string& file, const Entry& entry) {
  if (file.empty()) return;
  std::deque<Entry> entries = ReadFileLocked(file);
  if (std::find(entries.begin(), entries.end(), entry) != entries.end()) return;
  Keep(&entries, entry);
  std::string text = std::string(kHeader) + "\n";
  for (const Entry& kept : entries) text += kept.sizes + " " + kept.digest + "\n";
  if (!platform::ReplaceFileContent(file, text))
    Log("the databases found sound could not be noted in " + file + ": " + std::strerror(errno) +
        "; they are checked again at the next start");
}

}  // namespace

std::string CheckedDatabasesFile() {
  const std::string folder = platform::ProductUserFolder();
  return folder.empty() ? std::string() : folder + kCheckedDatabasesFile;
}

bool SizesOfACheckedDatabase(const std::string& sizes) {
  const std::string file = CheckedDatabasesFile();
  std::lock_guard lock(checkedMutex);
  auto same = [&](const Entry& entry) { return entry.sizes == sizes; };
  if (std::any_of(remembered.begin(), remembered.end(), same)) return true;
  const std::deque<Entry> kept = ReadFileLocked(file);
  return std::any_of(kept.begin(), kept.end(), same);
}

bool DatabaseWasChecked(const DatabaseSignature& signature) {
  const Entry entry{signature.sizes, signature.digest};
  if (!Wellformed(entry)) return false;
  const std::string file = CheckedDatabasesFile();
  std::lock_guard lock(checkedMutex);
  if (std::find(remembered.begin(), remembered.end(), entry) != remembered.end()) return true;
  const std::deque<Entry> kept = ReadFileLocked(file);
  if (std::find(kept.begin(), kept.end(), entry) == kept.end()) return false;
  Keep(&remembered, entry);
  return true;
}

void NoteCheckedDatabase(const DatabaseSignature& signature) {
  const Entry entry{signature.sizes, signature.digest};
  if (!Wellformed(entry)) return;
  const std::string file = CheckedDatabasesFile();
  std::lock_guard lock(checkedMutex);
  Keep(&remembered, entry);
  WriteFileLocked(file, entry);
}

void ForgetCheckedDatabasesInMemory() {
  std::lock_guard lock(checkedMutex);
  remembered.clear();
}

}  // namespace trackvault
