/*
 * Replaces whole files through the platform helpers and streams bytes between descriptors.
 * CopyFileReplacing passes ReplaceFileWith a callback that fills the descriptor it receives
 * through CopyInto, which opens the source and leaves the loop to CopyFdInto.
 */
#include "outside/trackvault/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/replace_file.h"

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
    // write may take fewer bytes than asked: if 40000 of 65536 go out, the next turn sends the
    // other 25536 from the advanced pointer.
    p += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, const void* data, std::size_t size) {
  return platform::ReplaceFileContent(path, std::string_view(static_cast<const char*>(data), size));
}

bool CopyInto(const std::string& from, int toFd) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const bool ok = CopyFdInto(in, toFd);
  close(in);
  return ok;
}

bool CopyFdInto(int in, int toFd) {
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    // Zero is end of file and leaves ok true, so an empty source counts as copied.
    if (got <= 0) break;
    if (!WriteAll(toFd, buffer.data(), static_cast<std::size_t>(got))) {
      ok = false;
      break;
    }
  }
  return ok;
}

bool CopyFileReplacing(const std::string& from, const std::string& to) {
  return platform::ReplaceFileWith(to, [&from](int fd) { return CopyInto(from, fd); });
}

}  // namespace trackvault
