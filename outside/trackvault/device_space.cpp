#include "outside/trackvault/device_space.h"

#include <sys/statvfs.h>

#include <mutex>

namespace trackvault {

namespace {
std::mutex probeMutex;  // guards probe
FreeSpaceProbe probe;
}  // namespace

std::optional<std::uint64_t> FreeBytesOf(const std::string& root) {
  {
    std::lock_guard lock(probeMutex);
    if (probe) return probe(root);
  }
  struct statvfs space;
  if (statvfs(root.c_str(), &space) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
}

void SetFreeSpaceProbe(FreeSpaceProbe replacement) {
  std::lock_guard lock(probeMutex);
  probe = std::move(replacement);
}

}  // namespace trackvault
