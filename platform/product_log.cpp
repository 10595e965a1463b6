#include "platform/product_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>

namespace platform {

namespace {

constexpr const char* kProductLogName = "product.log";
// Lines kept while no folder is set; older ones are dropped.
constexpr std::size_t kHeldLines = 64;

std::mutex logMutex;  // guards every log file write, logFolder and heldLines
std::string logFolder;
std::deque<std::string> heldLines;

std::string Stamped(const std::string& text) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  std::string line = stamp;
  // One entry is one line, whatever the library's text held.
  for (char c : text) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
  line.push_back('\n');
  return line;
}

bool AppendLocked(const std::string& file, const std::string& line, std::uint64_t rotateBytes) {
  struct stat info {};
  if (lstat(file.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return false;
    if (static_cast<std::uint64_t>(info.st_size) >= rotateBytes) rename(file.c_str(), (file + ".1").c_str());
  }
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; done < line.size();) {
    ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return close(fd) == 0 && ok;
}

}  // namespace

bool AppendLogLine(const std::string& file, const std::string& text, std::uint64_t rotateBytes) {
  if (file.empty()) return false;
  std::string line = Stamped(text);
  std::lock_guard lock(logMutex);
  return AppendLocked(file, line, rotateBytes);
}

void SetProductLogFolder(const std::string& folder) {
  std::lock_guard lock(logMutex);
  logFolder = folder;
  if (!logFolder.empty() && logFolder.back() != '/') logFolder += '/';
  if (logFolder.empty()) return;
  for (const std::string& line : heldLines) AppendLocked(logFolder + kProductLogName, line, kLogRotateBytes);
  heldLines.clear();
}

std::string ProductLogFile() {
  std::lock_guard lock(logMutex);
  return logFolder.empty() ? std::string() : logFolder + kProductLogName;
}

void ProductLog(const std::string& text) {
  std::string line = Stamped(text);
  std::lock_guard lock(logMutex);
  if (!logFolder.empty()) {
    AppendLocked(logFolder + kProductLogName, line, kLogRotateBytes);
    return;
  }
  heldLines.push_back(std::move(line));
  if (heldLines.size() > kHeldLines) heldLines.pop_front();
}

}  // namespace platform
