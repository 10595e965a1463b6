#include "outside/trackvault/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace trackvault {

namespace {

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = write(fd, p, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// A new, exclusive file beside `path`; the random part keeps two writers apart.
int CreateBeside(const std::string& path, std::string* tempPath) {
  std::string pattern = path + ".new-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) *tempPath = name.data();
  return fd;
}

bool Finish(int fd, const std::string& tempPath, const std::string& path, bool ok) {
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tempPath.c_str(), path.c_str()) == 0;
  if (!ok) unlink(tempPath.c_str());
  return ok;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, const void* data, std::size_t size) {
  std::string tempPath;
  int fd = CreateBeside(path, &tempPath);
  if (fd < 0) return false;
  fchmod(fd, 0644);
  return Finish(fd, tempPath, path, WriteAll(fd, data, size));
}

bool CopyInto(const std::string& from, int toFd) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (!WriteAll(toFd, buffer.data(), static_cast<std::size_t>(got))) {
      ok = false;
      break;
    }
  }
  close(in);
  return ok;
}

bool CopyFileReplacing(const std::string& from, const std::string& to) {
  std::string tempPath;
  int fd = CreateBeside(to, &tempPath);
  if (fd < 0) return false;
  fchmod(fd, 0644);
  return Finish(fd, tempPath, to, CopyInto(from, fd));
}

}  // namespace trackvault
