/*
 * Keeps a batch's journal as lines that each start with a one-letter tag, and reads such a file
 * back into JournalEntries. Begin creates the file and sets open_, the Note methods append only
 * while open_ is set, and End removes the file and clears it. Read is static and needs no open
 * journal, so a later run can use it on a file left behind. The stamp functions hash a file's
 * content, and the name checks judge a path by its shape alone, without looking at the device.
 */
#include "outside/trackvault/batch_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

namespace trackvault {

namespace {

constexpr const char* kJournalHeader = "TrackVault batch 1\n";
constexpr const char* kJournalBegun = "B\n";
// FNV-1a, 64 bits: a change of content, not an attacker, is what it must notice.
constexpr std::uint64_t kHashStart = 14695981039346656037ull;
constexpr std::uint64_t kHashPrime = 1099511628211ull;

// One letter and exactly two digits: "F07" and "f49" pass, "F7" and "F100" do not.
bool IsMusicFolderName(const std::string& name) {
  return name.size() == 3 && (name[0] == 'F' || name[0] == 'f') && name[1] >= '0' && name[1] <= '9' &&
         name[2] >= '0' && name[2] <= '9';
}

// The name of `file` when it lies directly in one of the F.. folders of `music`.
std::string NameInMusicFolder(const std::string& file, const std::string& music) {
  // The size test comes first, so that file[music.size()] exists and at least one character
  // follows the slash.
  if (music.empty() || !IsPlainRelativePath(file) || file.size() <= music.size() + 1 ||
      file.compare(0, music.size(), music) != 0 || file[music.size()] != '/')
    return {};
  const std::string rest = file.substr(music.size() + 1);
  const std::size_t slash = rest.find('/');
  if (slash == std::string::npos || !IsMusicFolderName(rest.substr(0, slash))) return {};
  const std::string name = rest.substr(slash + 1);
  // With music "M", "M/F07/a.mp3" gives "a.mp3", while "M/F07/x/a.mp3" lies one folder too deep
  // and gives an empty string.
  return name.find('/') == std::string::npos ? name : std::string();
}

}  // namespace

bool BatchJournal::Write(int flags, const std::string& text, bool flush) const {
  platform::UniqueFd fd = root_.OpenFile(file_, flags | O_WRONLY);
  if (!fd) return false;
  bool ok = true;
  // write may take only part of the text, so the loop goes on from `done`; an interrupted call is
  // repeated, and a result of zero counts as failure to avoid spinning.
  for (std::size_t done = 0; ok && done < text.size();) {
    ssize_t n = write(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  ok = ok && (!flush || fsync(fd.get()) == 0);
  // Close stands first so that it runs even after a failed write, and its own failure also fails
  // the call.
  return fd.Close() && ok;
}

namespace {

bool AddLines(char kind, const std::vector<std::string>& values, std::string* text) {
  for (const std::string& value : values) {
    // A line break inside a value would read back as a second entry, and Read skips a line with an
    // empty value. On false, `text` may already hold earlier values, so callers must not write it.
    if (value.empty() || value.find('\n') != std::string::npos) return false;
    *text += std::string(1, kind) + " " + value + "\n";
  }
  return true;
}

}  // namespace

bool BatchJournal::Begin(const std::vector<std::string>& kept, const std::vector<std::string>& copies) {
  std::string opening = kJournalHeader;
  // A kept path that does not fit on one line is left out, whereas such a path among the copies
  // fails the whole call.
  for (const std::string& path : kept)
    if (!path.empty() && path.find('\n') == std::string::npos) opening += "K " + path + "\n";
  // This mark follows all K lines, so a reader that finds it knows the kept list was not cut off.
  opening += kJournalBegun;
  if (!AddLines('C', copies, &opening)) {
    errno = EINVAL;
    return false;
  }
  // O_EXCL makes the call fail when the file already exists, and open_ then stays false.
  open_ = Write(O_CREAT | O_EXCL, opening, true);
  return open_;
}

bool BatchJournal::NoteCopies(const std::vector<std::string>& relativePaths) {
  std::string text;
  if (!open_ || relativePaths.empty() || !AddLines('C', relativePaths, &text)) return false;
  return Write(O_APPEND, text, true);
}

bool BatchJournal::NoteNotOurs(const std::string& relativePath) {
  std::string text;
  if (!open_ || !AddLines('N', {relativePath}, &text)) return false;
  return Write(O_APPEND, text, true);
}

bool BatchJournal::NoteEnding(const std::vector<std::string>& deleted, const std::uint64_t* stampSize,
                              const std::uint64_t* stampHash) {
  std::string text;
  if (!open_ || !AddLines('D', deleted, &text)) return false;
  if (stampSize != nullptr && stampHash != nullptr) {
    char line[64];
    // Size 5 and hash 255 give "O 5 00000000000000ff". The longest line takes 40 characters, so 64
    // bytes are enough.
    std::snprintf(line, sizeof line, "O %" PRIu64 " %016" PRIx64 "\n", *stampSize, *stampHash);
    text += line;
  }
  // Nothing to note is a success here and leaves the file untouched, unlike the empty list in
  // NoteCopies.
  return text.empty() || Write(O_APPEND, text, false);
}

bool BatchJournal::End() {
  if (!open_) return true;
  // A file that is already gone counts as removed. After any other failure open_ stays set, so End
  // can be called again.
  if (!root_.RemoveFile(file_) && errno != ENOENT) return false;
  open_ = false;
  return true;
}

JournalEntries BatchJournal::Read(const DeviceRoot& root, const std::string& file) {
  JournalEntries entries;
  struct stat info {};
  if (!root.Stat(file, &info)) return entries;
  entries.present = true;
  entries.modified = info.st_mtim;
  std::string text;
  if (!root.ReadFile(file, kMaxJournalBytes, &text)) {
    (errno == EFBIG ? entries.tooLarge : entries.unreadable) = true;
    return entries;
  }
  std::size_t begin = 0;
  // Only text up to a line break is taken: "C a\nC b" yields just "a", because the last line may
  // be torn.
  for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    std::string line = text.substr(begin, end - begin);
    if (line == "B") entries.begun = true;
    if (line.size() < 3 || line[1] != ' ') continue;
    std::string value = line.substr(2);
    if (line[0] == 'C') {
      entries.copied.push_back(value);
    } else if (line[0] == 'N') {
      entries.notOurs.push_back(value);
    } else if (line[0] == 'D') {
      entries.deleted.push_back(value);
    } else if (line[0] == 'K') {
      entries.kept.push_back(value);
    } else if (line[0] == 'O') {
      std::uint64_t size = 0, hash = 0;
      // Both numbers must parse, or the line is ignored; a later stamp replaces an earlier one.
      if (std::sscanf(value.c_str(), "%" SCNu64 " %" SCNx64, &size, &hash) == 2) {
        entries.hasStamp = true;
        entries.stampSize = size;
        entries.stampHash = hash;
      }
    }
  }
  return entries;
}

// The results are set only at the end of the file, so a failed read leaves them as they were. An
// empty rest gives size 0 and kHashStart.
bool StampOfFd(int fd, std::uint64_t* size, std::uint64_t* hash) {
  std::uint64_t h = kHashStart, total = 0;
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    // The cast keeps bytes from 0x80 up from being sign-extended, which would change the hash
    // where char is signed.
    for (ssize_t i = 0; i < got; ++i) h = (h ^ static_cast<unsigned char>(buffer[i])) * kHashPrime;
    total += static_cast<std::uint64_t>(got);
  }
  *size = total;
  *hash = h;
  return true;
}

bool StampOfFile(const DeviceRoot& root, const std::string& file, std::uint64_t* size, std::uint64_t* hash) {
  platform::UniqueFd fd = root.OpenFile(file, O_RDONLY);
  return fd && StampOfFd(fd.get(), size, hash);
}

bool StampOfFile(const std::string& path, std::uint64_t* size, std::uint64_t* hash) {
  // Not a link, and never a FIFO that would block the read.
  platform::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  return fd && fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && StampOfFd(fd.get(), size, hash);
}

bool IsCopyOfABatch(const std::string& file, const std::string& music) {
  // libgpod's names: "libgpod", six or more digits, the source's extension in lower case.
  const std::string name = NameInMusicFolder(file, music);
  constexpr std::size_t kPrefix = 7;
  if (name.compare(0, kPrefix, "libgpod") != 0) return false;
  std::size_t at = kPrefix;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
  // "libgpod12345.mp3" has too few digits. "libgpod123456" passes without an extension, but
  // "libgpod123456.MP3" and "libgpod123456.tar.gz" fail below.
  if (at - kPrefix < 6) return false;
  if (at == name.size()) return true;
  if (name[at] != '.' || at + 1 == name.size()) return false;
  for (std::size_t i = at + 1; i < name.size(); ++i)
    if (!((name[i] >= 'a' && name[i] <= 'z') || (name[i] >= '0' && name[i] <= '9'))) return false;
  return true;
}

bool IsInMusicFolders(const std::string& file, const std::string& music) {
  return !NameInMusicFolder(file, music).empty();
}

}  // namespace trackvault
