#include "platform/program_folder.h"

#include <unistd.h>

#include <mutex>
#include <vector>

namespace platform {

namespace {
std::mutex overrideMutex;  // guards overrideFolder
std::string overrideFolder;
}  // namespace

std::string ProgramPath() {
  std::vector<char> buffer(4096);
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string ProgramFolder() {
  {
    std::lock_guard lock(overrideMutex);
    if (!overrideFolder.empty()) return overrideFolder;
  }
  std::string path = ProgramPath();
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void OverrideProgramFolder(const std::string& folder) {
  std::lock_guard lock(overrideMutex);
  overrideFolder = folder;
  if (!overrideFolder.empty() && overrideFolder.back() != '/') overrideFolder += '/';
}

}  // namespace platform
