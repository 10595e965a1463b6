#include "courier/jobs/helpers/file_size.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text.h"

std::uint64_t FileSizeOf(const std::u16string& path) {
  const std::string narrow = platform::Utf16ToUtf8(path);
  // Non-blocking: opening a named pipe for reading would otherwise wait for a writer.
  const int fd = open(narrow.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat info {};
  const bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  return ok ? static_cast<std::uint64_t>(info.st_size) : 0;
}
