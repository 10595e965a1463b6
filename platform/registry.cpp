#include "platform/registry.h"

#include <strings.h>

#include <fstream>
#include <mutex>

#include "platform/program_folder.h"

namespace platform {

namespace {
std::mutex registryMutex;  // guards registryFile
std::string registryFile;

std::string Trim(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

bool SameKey(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }
}  // namespace

void SetRegistryFile(const std::string& path) {
  std::lock_guard lock(registryMutex);
  registryFile = path;
}

std::optional<std::string> RegistryReadString(const std::string& keyPath, const std::string& valueName) {
  std::string path;
  {
    std::lock_guard lock(registryMutex);
    path = registryFile.empty() ? ProgramFolder() + "registry.ini" : registryFile;
  }
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      inSection = SameKey(Trim(line.substr(1, line.size() - 2)), keyPath);
      continue;
    }
    if (!inSection) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string::npos || !SameKey(Trim(line.substr(0, equals)), valueName)) continue;
    std::string value = Trim(line.substr(equals + 1));
    if (value.rfind("./", 0) == 0) {
      std::size_t slash = path.rfind('/');
      std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
      value = folder + value.substr(2);
    }
    return value;
  }
  return std::nullopt;
}

}  // namespace platform
